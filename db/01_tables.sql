-- Tables of the host database read by the R08 chilling-room mapping report.
-- Ids are integer/bigint, flags smallint (1 = yes), dates of slaughter are
-- plain dates, event times timestamp(0). Names are unquoted lower case.

CREATE SCHEMA zovek;
CREATE SCHEMA zovek_pec;
CREATE SCHEMA zovek_pcp;
CREATE SCHEMA zovek_mat;
CREATE SCHEMA zovek_fis;

-- ---------------------------------------------------------------- companies
CREATE TABLE zovek_fis.empresa (
  codigo_empresa   integer      PRIMARY KEY,
  razao_social     varchar(100) NOT NULL,
  nome_fantasia    varchar(60),
  cnpj             varchar(18),
  sif              varchar(10),              -- federal inspection number
  cidade           varchar(60),
  uf               char(2),
  logotipo         bytea                      -- Windows BMP image, or null
);

-- Which database users may work with which company.
CREATE TABLE zovek.usuario_empresa (
  usuario          varchar(63)  NOT NULL,
  codigo_empresa   integer      NOT NULL REFERENCES zovek_fis.empresa,
  PRIMARY KEY (usuario, codigo_empresa)
);

-- ---------------------------------------------------------------- production lines
CREATE TABLE zovek_pcp.linha_producao (
  id_linha_producao integer     PRIMARY KEY,
  codigo_empresa    integer     NOT NULL REFERENCES zovek_fis.empresa,
  descricao         varchar(60) NOT NULL,
  ativa             smallint    NOT NULL DEFAULT 1 CHECK (ativa IN (0, 1)),
  tipo_processo     char(1)     NOT NULL,      -- 'M' slaughter (matança), 'D' deboning, ...
  sif               varchar(10),
  local_producao    varchar(60)
);
CREATE INDEX ON zovek_pcp.linha_producao (codigo_empresa);

-- ---------------------------------------------------------------- company parameters
CREATE TABLE zovek_pec.parametros (
  codigo_empresa                 integer  PRIMARY KEY REFERENCES zovek_fis.empresa,
  data_emissao_relatorio         smallint,   -- 1: reports print their emission date-time
  utiliza_desclassificacao_banda smallint    -- 1: bands A and B are classified on their own
);

-- ---------------------------------------------------------------- warehouses, rooms, addresses
CREATE TABLE zovek_mat.almoxarifado (
  codigo_almoxarifado integer     PRIMARY KEY,
  codigo_empresa      integer     NOT NULL REFERENCES zovek_fis.empresa,
  descricao           varchar(60) NOT NULL,
  ativo               smallint    NOT NULL DEFAULT 1
);
CREATE INDEX ON zovek_mat.almoxarifado (codigo_empresa);

CREATE TABLE zovek_mat.camara (
  id_camara      integer     PRIMARY KEY,
  codigo_camara  integer     NOT NULL UNIQUE,  -- the code operators type and pick
  numero_camara  integer     NOT NULL,         -- the number printed on the room's door
  descricao      varchar(60) NOT NULL,
  tipo_camara    char(1)     NOT NULL,         -- 'C' chilling, 'T' freezing tunnel, 'E' frozen storage
  ativo          smallint    NOT NULL DEFAULT 1 CHECK (ativo IN (0, 1)),
  capacidade     integer                       -- half-carcasses
);

-- A rail (trilho) of a room: where half-carcasses hang.
CREATE TABLE zovek_mat.endereco_almoxarifado (
  id_endereco_almoxarifado integer     PRIMARY KEY,
  codigo_almoxarifado      integer     NOT NULL REFERENCES zovek_mat.almoxarifado,
  id_camara                integer     NOT NULL REFERENCES zovek_mat.camara,
  descricao                varchar(40) NOT NULL,
  trilho                   integer,
  ativo                    smallint    NOT NULL DEFAULT 1
);
CREATE INDEX ON zovek_mat.endereco_almoxarifado (id_camara);
CREATE INDEX ON zovek_mat.endereco_almoxarifado (codigo_almoxarifado);

-- Opening of a room for a slaughter day; closed when data_fechamento_camara is set.
CREATE TABLE zovek_pec.historico_abertura_camara (
  id_historico_abertura_camara integer      PRIMARY KEY,
  id_camara                    integer      NOT NULL REFERENCES zovek_mat.camara,
  data_abate                   date         NOT NULL,
  data_abertura                timestamp(0) NOT NULL,
  data_fechamento_camara       timestamp(0),
  maturacao                    smallint     NOT NULL DEFAULT 0 CHECK (maturacao IN (0, 1)),
  usuario                      varchar(30)
);
CREATE INDEX ON zovek_pec.historico_abertura_camara (id_camara, data_abate);
CREATE INDEX ON zovek_pec.historico_abertura_camara (data_abate);

-- ---------------------------------------------------------------- destinations, reasons
-- A market for which a piece may qualify ("Habilitação").
CREATE TABLE zovek_pec.destino_abate (
  id_destino_abate      integer     PRIMARY KEY,
  sigla                 varchar(10) NOT NULL UNIQUE,
  descricao             varchar(60) NOT NULL,
  ativo                 smallint    NOT NULL DEFAULT 1 CHECK (ativo IN (0, 1)),
  tipo_destino          char(1)     NOT NULL,   -- 'P' qualification offered to operators, 'I' internal use
  prioridade            integer     NOT NULL,   -- 1 = most demanding market
  limite_ph             numeric(3,1),           -- highest pH the market accepts; null = no limit
  exige_rastreabilidade smallint    NOT NULL DEFAULT 0  -- 1: needs a valid SISBOV DIA
);

-- Disqualification reasons; CODIGO is the anomaly code printed on the report.
CREATE TABLE zovek_pec.motivo_desclassificacao (
  codigo    integer     PRIMARY KEY,
  sigla     varchar(10) NOT NULL UNIQUE,
  descricao varchar(100) NOT NULL
);

-- Control points of the slaughter floor, in process order.
CREATE TABLE zovek_pec.ponto_controle (
  ponto_controle varchar(10) PRIMARY KEY,
  descricao      varchar(60) NOT NULL,
  ordem          integer     NOT NULL
);
CREATE VIEW zovek_pec.v_descricao_ponto_controle AS
  SELECT p.ponto_controle, p.descricao, p.ordem
    FROM zovek_pec.ponto_controle p;

-- Carcass typification; GRAXARIA = 1 sends the piece to rendering.
CREATE TABLE zovek_pec.tipificacao_gado (
  id_tipificacao_gado     integer     PRIMARY KEY,
  sigla                   varchar(10) NOT NULL,
  descricao               varchar(60) NOT NULL,
  graxaria                smallint    NOT NULL DEFAULT 0 CHECK (graxaria IN (0, 1)),
  motivo_desclassificacao varchar(30)           -- printed instead of the destinations when graxaria = 1
);

-- ---------------------------------------------------------------- cattle purchase
CREATE TABLE zovek_pec.pecuarista (
  id_pecuarista integer      PRIMARY KEY,
  nome          varchar(100) NOT NULL,
  cpf_cnpj      varchar(18)
);

CREATE TABLE zovek_pec.propriedade_rural (
  id_propriedade_rural integer      PRIMARY KEY,
  id_pecuarista        integer      NOT NULL REFERENCES zovek_pec.pecuarista,
  nome                 varchar(100) NOT NULL,
  municipio            varchar(60),
  uf                   char(2),
  codigo_eras          varchar(14)             -- SISBOV approved-farm code
);
CREATE INDEX ON zovek_pec.propriedade_rural (id_pecuarista);

CREATE TABLE zovek_pec.ordem_compra_gado (
  id_ordem_compra_gado integer     PRIMARY KEY,
  codigo_empresa       integer     NOT NULL REFERENCES zovek_fis.empresa,
  id_linha_producao    integer     NOT NULL REFERENCES zovek_pcp.linha_producao,
  numero_ordem         varchar(12) NOT NULL,
  id_pecuarista        integer     NOT NULL REFERENCES zovek_pec.pecuarista,
  id_propriedade_rural integer     NOT NULL REFERENCES zovek_pec.propriedade_rural,
  data_compra          date        NOT NULL,
  quantidade_cabecas   integer     NOT NULL,
  rastreada            smallint    NOT NULL DEFAULT 1
);
CREATE INDEX ON zovek_pec.ordem_compra_gado (id_linha_producao);

CREATE TABLE zovek_pec.lote_abate (
  id_lote_abate        integer  PRIMARY KEY,
  id_ordem_compra_gado integer  NOT NULL REFERENCES zovek_pec.ordem_compra_gado,
  sequencia            integer  NOT NULL,      -- lot number of the slaughter day
  data                 date     NOT NULL,
  id_destino_abate     integer  REFERENCES zovek_pec.destino_abate,
  quantidade_cabecas   integer  NOT NULL
);
CREATE INDEX ON zovek_pec.lote_abate (id_ordem_compra_gado);
CREATE INDEX ON zovek_pec.lote_abate (data, sequencia);

-- SISBOV animal identification document (DIA).
CREATE TABLE zovek_pec.dia (
  id_dia               integer     PRIMARY KEY,
  numero_dia           varchar(15) NOT NULL UNIQUE,  -- 15-digit SISBOV identification
  desclassificado      smallint    NOT NULL DEFAULT 0 CHECK (desclassificado IN (0, 1)),
  id_propriedade_rural integer     REFERENCES zovek_pec.propriedade_rural,
  data_emissao         date
);

-- ---------------------------------------------------------------- slaughter records
-- One carcass; unsuffixed columns are band A (or the whole carcass), _B band B.
CREATE TABLE zovek_pec.registro_abate (
  id_registro_abate           bigint      PRIMARY KEY,
  codigo_empresa              integer     NOT NULL REFERENCES zovek_fis.empresa,
  id_lote_abate               integer     NOT NULL REFERENCES zovek_pec.lote_abate,
  data_abate                  date        NOT NULL,
  sequencia_abate             integer     NOT NULL,
  numero_brinco               varchar(20),
  id_dia                      integer     REFERENCES zovek_pec.dia,
  id_tipificacao              integer     REFERENCES zovek_pec.tipificacao_gado,
  id_tipificacao_b            integer     REFERENCES zovek_pec.tipificacao_gado,
  id_endereco_almoxarifado    integer     REFERENCES zovek_mat.endereco_almoxarifado,
  id_endereco_almoxarifado_b  integer     REFERENCES zovek_mat.endereco_almoxarifado,
  procedencia_camara          integer     REFERENCES zovek_pec.destino_abate,
  procedencia_camara_b        integer     REFERENCES zovek_pec.destino_abate,
  procedencia_classfinal      integer     REFERENCES zovek_pec.destino_abate,
  procedencia_classfinal_b    integer     REFERENCES zovek_pec.destino_abate,
  resultado_classificacao     varchar(2)  CHECK (resultado_classificacao IN ('EX', 'NE', 'NR')),
  motivo_desclassificacao     varchar(10) REFERENCES zovek_pec.motivo_desclassificacao (sigla),
  peso                        numeric(6,1),
  peso_b                      numeric(6,1),
  ph                          numeric(3,2),
  ph_b                        numeric(3,2)
);
CREATE INDEX ON zovek_pec.registro_abate (data_abate, codigo_empresa);
CREATE INDEX ON zovek_pec.registro_abate (id_lote_abate);
CREATE INDEX ON zovek_pec.registro_abate (id_endereco_almoxarifado);
CREATE INDEX ON zovek_pec.registro_abate (id_endereco_almoxarifado_b);

-- Destinations a half-carcass conforms to, per band ('A', 'B', or 'AB' for the
-- whole carcass of a company that does not classify by band).
CREATE TABLE zovek_pec.registro_abate_destino (
  id_registro_abate bigint     NOT NULL REFERENCES zovek_pec.registro_abate ON DELETE CASCADE,
  banda             varchar(2) NOT NULL CHECK (banda IN ('A', 'B', 'AB')),
  id_destino_abate  integer    NOT NULL REFERENCES zovek_pec.destino_abate,
  PRIMARY KEY (id_registro_abate, banda, id_destino_abate)
);

-- Anomalies found on a carcass at a control point. RESULTADO_CLASSIFICACAO:
-- 'NR'/'NE' the anomaly disqualifies the piece, 'EX' noted but still conforming.
CREATE TABLE zovek_pec.historico_anomalia (
  id_historico_anomalia   bigint       PRIMARY KEY,
  id_registro_abate       bigint       NOT NULL REFERENCES zovek_pec.registro_abate ON DELETE CASCADE,
  ponto_controle          varchar(10)  NOT NULL REFERENCES zovek_pec.ponto_controle,
  banda                   varchar(2)   NOT NULL CHECK (banda IN ('A', 'B', 'AB')),
  codigo_anomalia         integer      NOT NULL REFERENCES zovek_pec.motivo_desclassificacao (codigo),
  resultado_classificacao varchar(2)   NOT NULL CHECK (resultado_classificacao IN ('EX', 'NE', 'NR')),
  data_hora               timestamp(0) NOT NULL,
  usuario                 varchar(30)
);
CREATE INDEX ON zovek_pec.historico_anomalia (id_registro_abate, ponto_controle, banda);

-- ---------------------------------------------------------------- scratch lists
-- Lists of values handed from the screens to the SQL, one row per value under
-- a key. Rows belong to the database session that wrote them (column SESSAO,
-- filled by default and enforced by row-level security) and live until deleted
-- or the session ends; they survive commits.
CREATE TABLE zovek.clausula_in (
  chave    numeric,
  numero   numeric,
  data     timestamp,
  caracter varchar(4000),
  sessao   text NOT NULL          -- default and policy set in 02_routines.sql
);

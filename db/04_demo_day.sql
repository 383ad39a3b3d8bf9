-- Generator of demonstration slaughter days, deterministic for a seed.
--
--   SELECT r08_demo.gera_dia('small' | 'typical' | 'large' | 'xlarge', seed, 'login user');
--
-- It empties the data tables and fills them with one plant's master data and
-- the slaughter of 2026-11-10 (plus a little of 2026-11-09). Sizes, for
-- company 1, line 1, 2026-11-10:
--   small    30 head,  60 half-carcasses, 13 lots,  4 chilling rooms
--   typical 800 head, 1600 half-carcasses, 25 lots,  6 chilling rooms
--   large  4400 head, 8800 half-carcasses, 130 lots, 28 chilling rooms
--   xlarge 8800 head, 17600 half-carcasses, 260 lots, 28 chilling rooms (large
--          twice over in the same rooms: a load test of the report)
-- Company 2 slaughters about a tenth of that on its line 4; company 3 a few head.
--
-- Fixed facts, the same for every size and seed:
--   date D = 2026-11-10; the day before (2026-11-09) company 1 slaughters lot 1
--     (4 head, line 1, room 101).
--   companies: 1 FRIGORIFICO ZOVEK (classifies by band: parametros 1/1, has a
--     BMP logo 120x45 24-bit, SIF 2979, Barra do Garcas/MT);
--     2 ZOVEK CARNES NORTE (no band: parametros 0/0, no logo, SIF 1811,
--     Redencao/PA); 3 FRIGOZOVEK SUL (no parametros row; the login user has no
--     right to it).
--   production lines: 1 company 1 active 'M' with SIF and LOCAL_PRODUCAO (the
--     day's main line); 2 company 1 inactive 'M'; 3 company 1 active 'D'
--     (deboning); 6 company 1 active 'M', LOCAL_PRODUCAO only, no slaughter;
--     4 company 2 active 'M' without SIF nor LOCAL_PRODUCAO; 5 company 3.
--   chilling rooms (TIPO_CAMARA 'C') of company 1: CODIGO_CAMARA = 100 +
--     NUMERO_CAMARA; small uses numbers 1, 2, 3, 10 (codes 101, 102, 103,
--     110); typical 1..6; large and xlarge 1..28. ID_CAMARA is not the code.
--     Room 140 (number 40) is a chilling room with ATIVO = 0 holding the last
--     two carcasses of the day; room 150 is a freezing tunnel ('T'), room 160
--     frozen storage ('E'). Company 2: rooms 201, 202; company 3: room 301.
--   opening records on D: the first room (101) one record, matured, closed
--     2026-11-10 23:40; the second (102) two records, one matured closed
--     2026-11-11 06:15 and one not matured still open; the third (103) one not
--     matured still open; the last room (110 in small) none. 201 matured
--     closed, 202 not matured open, 301 closed. Rooms 101 and 102 also have a
--     closed record on 2026-11-09.
--   lots of company 1 on D: sequences 1..n; in small 13 lots, lots 1..9 hold
--     one head each (sequences 1..9), then 4, 5, 6 and 6 head; room 101 holds
--     sequences 1..10 (ten lots). Company 2 on D: lots 1 (one head), 2, 3.
--   destinations (SIGLA, TIPO_DESTINO 'P' unless said, by priority): HIL, UE,
--     CHN, CHL, EUA (need a valid SISBOV DIA, pH 5.8/5.8/6.0/6.0/6.0), RUS
--     (6.2), ARA (inactive), LST (6.4), MI (no limit); IND and CONS are 'I'.
--   control points (ORDEM): REC 1, ESF 2, EVI 3, TOA 4, CLA 5, CAM 6, DES 7,
--     EXP 8. Anomaly codes (MOTIVO_DESCLASSIFICACAO.CODIGO) 11..25 and 101..103.
--   rendering: typification GRX (GRAXARIA 1, MOTIVO_DESCLASSIFICACAO 'GRAX').
--   carcasses of company 1, line 1, D by SEQUENCIA_ABATE:
--     1  band A chilling-room destination CHN (and final class. UE), band B
--        final-classification destination UE only
--     2  no chilling-room nor final destination: both bands take the lot's
--     3  both bands sent to rendering (GRX)
--     4  band A: anomalies at CAM 11 (NR) and 12 (EX): A non-conforming
--     5  band B: anomaly at CAM 13 (EX): B stays conforming
--     6  band A: anomaly at DES 14 (NR): after CAM, A stays conforming
--     7  band B: anomaly at CLA 15 (NE): B non-conforming, no CAM code
--     8  band A: 14 anomalies at CAM (11..21, 101..103, NE): their list is 44
--        characters long
--     9  band B hangs in the next room (ID_ENDERECO_ALMOXARIFADO_B)
--     10 no SISBOV DIA: identified by its ear tag only
--     11 DIA disqualified (DESCLASSIFICADO 1)
--     12 no classification result; 13 result 'NR' (reason SSIS);
--     14 result 'NE' (reason PHAL, pH 6.30)
--     15 band B only sent to rendering
--   company 2, line 4, D: carcass 1 (lot 1, its only head) has an anomaly at
--     CAM 11 (NR, band AB) and pH 5.70/5.75; carcass 2 goes to rendering.

CREATE SCHEMA r08_demo;

-- Uniform integer in [a, b] from the seeded generator.
CREATE FUNCTION r08_demo.rnd(a integer, b integer) RETURNS integer
LANGUAGE sql VOLATILE AS $$ SELECT a + floor(random() * (b - a + 1))::integer $$;

CREATE FUNCTION r08_demo.um_de(v text[]) RETURNS text
LANGUAGE sql VOLATILE AS $$ SELECT v[1 + floor(random() * array_length(v, 1))::integer] $$;

-- SISBOV-like 15-digit identification: country 076, state (IBGE code), a
-- 9-digit serial unique per id (multiplication by a prime modulo 10^9 is a
-- bijection) and a check digit.
CREATE FUNCTION r08_demo.numero_sisbov(p_id bigint, p_uf_ibge text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT '076' || p_uf_ibge || s
         || ((SELECT sum(substr(s, i, 1)::integer * (10 - i)) FROM generate_series(1, 9) i) % 11 % 10)::text
    FROM (SELECT lpad(((p_id * 104729 + 7919) % 1000000000)::text, 9, '0') AS s) x
$$;

CREATE FUNCTION r08_demo.le32(n bigint) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$
  SELECT decode(substr(h, 7, 2) || substr(h, 5, 2) || substr(h, 3, 2) || substr(h, 1, 2), 'hex')
    FROM (SELECT lpad(to_hex(n), 8, '0') AS h) x
$$;

-- The company logo: a 120 x 45, 24-bit Windows bitmap. A red badge with a
-- white Z on the left, two text-like bars on the right, white background.
CREATE FUNCTION r08_demo.logotipo_bmp() RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$
  WITH px AS (
    SELECT r AS linha, x,
           (44 - r) AS y,               -- rows are stored bottom-up
           CASE
             WHEN x BETWEEN 4 AND 40 AND (44 - r) BETWEEN 4 AND 40 THEN
               CASE WHEN ((44 - r) BETWEEN 9 AND 13 AND x BETWEEN 10 AND 34)
                      OR ((44 - r) BETWEEN 31 AND 35 AND x BETWEEN 10 AND 34)
                      OR ((44 - r) BETWEEN 14 AND 30
                          AND abs(x - (34 - ((44 - r) - 13) * 24 / 18)) <= 3)
                    THEN 'ffffff'          -- white Z
                    ELSE '1a1a9c' END      -- dark red (stored blue, green, red)
             WHEN x BETWEEN 48 AND 114 AND (44 - r) BETWEEN 12 AND 20 THEN '5a2d0f'  -- navy
             WHEN x BETWEEN 48 AND 98 AND (44 - r) BETWEEN 26 AND 30 THEN '8c8c8c'   -- grey
             ELSE 'ffffff'
           END AS cor
      FROM generate_series(0, 44) r, generate_series(0, 119) x)
  SELECT '\x424d'::bytea || r08_demo.le32(54 + 120 * 3 * 45) || r08_demo.le32(0)
         || r08_demo.le32(54) || r08_demo.le32(40) || r08_demo.le32(120) || r08_demo.le32(45)
         || '\x01001800'::bytea || r08_demo.le32(0) || r08_demo.le32(120 * 3 * 45)
         || r08_demo.le32(2835) || r08_demo.le32(2835) || r08_demo.le32(0) || r08_demo.le32(0)
         || decode(string_agg(cor, '' ORDER BY linha, x), 'hex')
    FROM px
$$;

-- Empties every data table (keeps the schema and the rights).
CREATE FUNCTION r08_demo.limpa() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  TRUNCATE zovek_pec.historico_anomalia, zovek_pec.registro_abate_destino,
           zovek_pec.registro_abate, zovek_pec.dia, zovek_pec.lote_abate,
           zovek_pec.ordem_compra_gado, zovek_pec.propriedade_rural, zovek_pec.pecuarista,
           zovek_pec.tipificacao_gado, zovek_pec.ponto_controle,
           zovek_pec.motivo_desclassificacao, zovek_pec.historico_abertura_camara,
           zovek_pec.destino_abate, zovek_mat.endereco_almoxarifado, zovek_mat.camara,
           zovek_mat.almoxarifado, zovek_pec.parametros, zovek_pcp.linha_producao,
           zovek.usuario_empresa, zovek_fis.empresa, zovek.clausula_in;
END;
$$;

-- Builds one carcass of a lot and returns its id. Randomness decides
-- identification, typification, destinations, pH, weight, result and anomalies;
-- the fixed cases are applied afterwards by gera_dia.
CREATE FUNCTION r08_demo.gera_carcaca(p_id bigint, p_empresa integer, p_lote integer,
                                      p_data date, p_seq integer, p_end integer,
                                      p_propriedade integer, p_uf_ibge text,
                                      p_banda boolean)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  v_dia integer;
  v_serial text;
  v_brinco text;
  v_tip integer;
  v_sorte double precision;
  v_ph numeric;
  v_res text;
  v_motivo text;
  v_destinos integer[] := ARRAY[1, 2, 2, 3, 3, 3, 4, 5, 6, 8, 9, 9];
  v_pontos text[] := ARRAY['ESF', 'EVI', 'TOA', 'CLA', 'CAM', 'CAM', 'CAM', 'DES', 'EXP'];
  v_n integer;
  v_hora timestamp(0);
BEGIN
  v_serial := substr(r08_demo.numero_sisbov(p_id, p_uf_ibge), 6, 9);
  IF random() < 0.92 THEN
    v_dia := p_id;
    INSERT INTO zovek_pec.dia (id_dia, numero_dia, desclassificado, id_propriedade_rural, data_emissao)
    VALUES (v_dia, r08_demo.numero_sisbov(p_id, p_uf_ibge),
            CASE WHEN random() < 0.03 THEN 1 ELSE 0 END,
            p_propriedade, p_data - r08_demo.rnd(90, 700));
    v_brinco := substr(v_serial, 4, 6);
  ELSE
    v_brinco := lpad(r08_demo.rnd(1, 9999)::text, 4, '0');
  END IF;

  v_sorte := random();
  v_tip := CASE WHEN v_sorte < 0.35 THEN 1 WHEN v_sorte < 0.65 THEN 2
                WHEN v_sorte < 0.90 THEN 3 WHEN v_sorte < 0.98 THEN 4 ELSE 5 END;
  v_ph := round(5.45 + power(random(), 2.5)::numeric * 1.1, 2);

  v_sorte := random();
  IF v_sorte < 0.85 THEN v_res := 'EX';
  ELSIF v_sorte < 0.91 THEN v_res := 'NE';
    v_motivo := r08_demo.um_de(ARRAY['CONT', 'HEMA', 'ABSC', 'PHAL', 'ACAB', 'IDAD']);
  ELSIF v_sorte < 0.95 THEN v_res := 'NR'; v_motivo := 'SSIS';
  END IF;

  v_hora := p_data + time '06:00' + make_interval(secs => p_seq * 40);
  INSERT INTO zovek_pec.registro_abate (
      id_registro_abate, codigo_empresa, id_lote_abate, data_abate, sequencia_abate,
      numero_brinco, id_dia, id_tipificacao, id_tipificacao_b,
      id_endereco_almoxarifado, id_endereco_almoxarifado_b,
      procedencia_camara, procedencia_camara_b, procedencia_classfinal, procedencia_classfinal_b,
      resultado_classificacao, motivo_desclassificacao, peso, peso_b, ph, ph_b)
  VALUES (p_id, p_empresa, p_lote, p_data, p_seq, v_brinco, v_dia, v_tip, v_tip,
          p_end, CASE WHEN random() < 0.5 THEN p_end END,
          CASE WHEN random() < 0.15 THEN v_destinos[r08_demo.rnd(1, 12)] END,
          CASE WHEN random() < 0.15 THEN v_destinos[r08_demo.rnd(1, 12)] END,
          CASE WHEN random() < 0.60 THEN v_destinos[r08_demo.rnd(1, 12)] END,
          CASE WHEN random() < 0.60 THEN v_destinos[r08_demo.rnd(1, 12)] END,
          v_res, v_motivo,
          round((105 + random() * 50)::numeric, 1), round((105 + random() * 50)::numeric, 1),
          v_ph, least(6.99, greatest(5.30, v_ph + round(((random() - 0.5) * 0.2)::numeric, 2))));

  IF random() < 0.18 THEN
    v_n := r08_demo.rnd(1, 3);
    FOR i IN 1 .. v_n LOOP
      INSERT INTO zovek_pec.historico_anomalia (id_historico_anomalia, id_registro_abate,
          ponto_controle, banda, codigo_anomalia, resultado_classificacao, data_hora, usuario)
      VALUES (p_id * 100 + i, p_id, r08_demo.um_de(v_pontos),
              CASE WHEN NOT p_banda THEN 'AB' WHEN random() < 0.5 THEN 'A' ELSE 'B' END,
              r08_demo.rnd(11, 25),
              CASE WHEN random() < 0.5 THEN r08_demo.um_de(ARRAY['NR', 'NE']) ELSE 'EX' END,
              v_hora + make_interval(mins => 20 * i), 'INSPETOR' || r08_demo.rnd(1, 4));
    END LOOP;
  END IF;
END;
$$;

CREATE FUNCTION r08_demo.gera_dia(p_tamanho text DEFAULT 'typical', p_semente integer DEFAULT 8425,
                                  p_usuario text DEFAULT 'r08_app')
RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  d constant date := date '2026-11-10';
  v_cabecas integer;
  v_lotes integer;
  v_salas integer[];
  v_trilhos integer;
  v_capacidade integer := 320;
  v_tam_lotes integer[];
  v_id_camara integer := 0;
  v_id_end integer := 0;
  v_id_hist integer := 0;
  v_id_reg bigint := 0;
  v_id_lote integer := 0;
  v_id_ordem integer := 0;
  v_n_pec integer;
  v_cam_ids integer[] := '{}';
  v_cam integer;
  v_i integer;
  v_k integer;
  v_seq integer;
  v_resto integer;
  v_ativos integer;
  v_sala integer;
  v_end integer;
  v_prop integer;
  v_uf text;
  v_destinos_lote integer[] := ARRAY[1, 2, 2, 3, 3, 3, 4, 5, 6, 8, 9];
  v_nomes text[] := ARRAY['João', 'José', 'Antônio', 'Francisco', 'Carlos', 'Paulo', 'Pedro',
    'Luiz', 'Marcos', 'Sebastião', 'Valdir', 'Osmar', 'Geraldo', 'Ademir', 'Sérgio', 'Cláudio',
    'Wilson', 'Dirceu', 'Raimundo', 'Rodrigo', 'Maria', 'Ana', 'Francisca', 'Antônia',
    'Juliana', 'Márcia', 'Fernanda', 'Eduardo', 'Arlindo', 'Nelson'];
  v_sobrenomes text[] := ARRAY['Silva', 'Santos', 'Oliveira', 'Souza', 'Rodrigues', 'Ferreira',
    'Alves', 'Pereira', 'Lima', 'Gomes', 'Costa', 'Ribeiro', 'Martins', 'Carvalho', 'Almeida',
    'Lopes', 'Soares', 'Fernandes', 'Vieira', 'Barbosa', 'Rocha', 'Dias', 'Nascimento',
    'Andrade', 'Moreira', 'Nunes', 'Marques', 'Machado', 'Mendes', 'Freitas', 'Cardoso',
    'Rezende', 'Queiroz', 'Medeiros', 'Borges', 'Teixeira'];
  v_fazendas text[] := ARRAY['Santa Helena', 'Boa Esperança', 'São José', 'Santa Fé',
    'Três Irmãos', 'Água Limpa', 'Bela Vista', 'Primavera', 'Santa Rita', 'São Sebastião',
    'Ouro Verde', 'Rio Verde', 'Nossa Senhora Aparecida', 'Santo Antônio', 'Barra Mansa',
    'Capão Bonito', 'Serra Azul', 'Pontal do Araguaia', 'Retiro Velho', 'Campo Alegre',
    'Cachoeira', 'Estrela do Araguaia', 'Vale do Sol', 'Paraíso', 'Bom Jardim', 'Mata Velha',
    'Lagoa Dourada', 'São Bento', 'Esmeralda', 'Rio das Mortes'];
  v_municipios text[] := ARRAY['Barra do Garças|MT', 'Nova Xavantina|MT', 'Água Boa|MT',
    'Canarana|MT', 'Querência|MT', 'Cocalinho|MT', 'Aragarças|GO', 'Nova Crixás|GO',
    'São Miguel do Araguaia|GO', 'Mozarlândia|GO', 'Redenção|PA', 'Xinguara|PA',
    'Cumaru do Norte|PA', 'Araguaína|TO', 'Paraíso do Tocantins|TO', 'Coxim|MS'];
  v_mun text;
  v_nome text;
BEGIN
  IF p_tamanho = 'small' THEN
    v_cabecas := 30; v_lotes := 13; v_salas := ARRAY[1, 2, 3, 10]; v_trilhos := 3;
    v_tam_lotes := ARRAY[1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 5, 6, 6];
  ELSIF p_tamanho = 'typical' THEN
    v_cabecas := 800; v_lotes := 25; v_trilhos := 8;
    SELECT array_agg(g) INTO v_salas FROM generate_series(1, 6) g;
  ELSIF p_tamanho = 'large' THEN
    v_cabecas := 4400; v_lotes := 130; v_trilhos := 8;
    SELECT array_agg(g) INTO v_salas FROM generate_series(1, 28) g;
  ELSIF p_tamanho = 'xlarge' THEN
    -- twice large in the same rooms and rails: about 630 half-carcasses a
    -- room, so the rooms are recorded twice as big
    v_cabecas := 8800; v_lotes := 260; v_trilhos := 8; v_capacidade := 640;
    SELECT array_agg(g) INTO v_salas FROM generate_series(1, 28) g;
  ELSE
    RAISE EXCEPTION 'unknown size "%" (small, typical, large or xlarge)', p_tamanho;
  END IF;

  PERFORM r08_demo.limpa();
  PERFORM setseed(((p_semente % 2000000) - 1000000) / 1000000.0);

  -- companies, rights, parameters
  INSERT INTO zovek_fis.empresa VALUES
    (1, 'FRIGORIFICO ZOVEK ALIMENTOS S.A.', 'ZOVEK BARRA DO GARÇAS', '12.345.678/0001-90',
     '2979', 'Barra do Garças', 'MT', r08_demo.logotipo_bmp()),
    (2, 'ZOVEK CARNES NORTE LTDA', 'ZOVEK REDENÇÃO', '23.456.789/0001-01',
     '1811', 'Redenção', 'PA', NULL),
    (3, 'FRIGOZOVEK SUL LTDA', 'FRIGOZOVEK COXIM', '34.567.890/0001-12',
     '4400', 'Coxim', 'MS', NULL);
  INSERT INTO zovek.usuario_empresa VALUES (p_usuario, 1), (p_usuario, 2),
    ('postgres', 1), ('postgres', 2), ('postgres', 3)
    ON CONFLICT DO NOTHING;
  INSERT INTO zovek_pec.parametros VALUES (1, 1, 1), (2, 0, 0);

  INSERT INTO zovek_pcp.linha_producao VALUES
    (1, 1, 'ABATE BOVINOS - LINHA 1', 1, 'M', '2979', 'Barra do Garças/MT'),
    (2, 1, 'ABATE BOVINOS - LINHA 2 (DESATIVADA)', 0, 'M', '2979', 'Barra do Garças/MT'),
    (3, 1, 'DESOSSA - LINHA 1', 1, 'D', '2979', 'Barra do Garças/MT'),
    (4, 2, 'ABATE BOVINOS', 1, 'M', NULL, NULL),
    (5, 3, 'ABATE BOVINOS', 1, 'M', '4400', 'Coxim/MS'),
    (6, 1, 'ABATE NOVILHO PRECOCE', 1, 'M', NULL, 'Unidade II - Nova Xavantina/MT');

  -- destinations, reasons, control points, typifications
  INSERT INTO zovek_pec.destino_abate VALUES
    (1, 'HIL', 'COTA HILTON - UNIÃO EUROPEIA', 1, 'P', 1, 5.8, 1),
    (2, 'UE', 'UNIÃO EUROPEIA', 1, 'P', 2, 5.8, 1),
    (3, 'CHN', 'CHINA', 1, 'P', 3, 6.0, 1),
    (4, 'CHL', 'CHILE', 1, 'P', 4, 6.0, 1),
    (5, 'EUA', 'ESTADOS UNIDOS', 1, 'P', 5, 6.0, 1),
    (6, 'RUS', 'RÚSSIA', 1, 'P', 6, 6.2, 0),
    (7, 'ARA', 'ARÁBIA SAUDITA (HALAL)', 0, 'P', 7, 6.2, 0),
    (8, 'LST', 'LISTA GERAL', 1, 'P', 8, 6.4, 0),
    (9, 'MI', 'MERCADO INTERNO', 1, 'P', 9, NULL, 0),
    (10, 'IND', 'INDUSTRIALIZAÇÃO', 1, 'I', 10, NULL, 0),
    (11, 'CONS', 'CONSUMO INTERNO', 1, 'I', 11, NULL, 0);

  INSERT INTO zovek_pec.motivo_desclassificacao VALUES
    (11, 'CONT', 'CONTUSÃO'), (12, 'HEMA', 'HEMATOMA'), (13, 'ABSC', 'ABSCESSO'),
    (14, 'CFEC', 'CONTAMINAÇÃO FECAL'), (15, 'CBIL', 'CONTAMINAÇÃO BILIAR'),
    (16, 'FESF', 'FALHA DE ESFOLA'), (17, 'LVAC', 'LESÃO DE VACINA'), (18, 'FRAT', 'FRATURA'),
    (19, 'ARTR', 'ARTRITE'), (20, 'CIST', 'CISTICERCOSE'), (21, 'ADPL', 'ADERÊNCIA PLEURAL'),
    (22, 'PHAL', 'PH ACIMA DO LIMITE'), (23, 'ACAB', 'ACABAMENTO DE GORDURA INSUFICIENTE'),
    (24, 'IDAD', 'MATURIDADE ACIMA DO PERMITIDO'), (25, 'CALO', 'CALO DE TRILHO'),
    (101, 'DIAD', 'DIA DESCLASSIFICADO'), (102, 'SSIS', 'ANIMAL SEM IDENTIFICAÇÃO SISBOV'),
    (103, 'CARE', 'PRAZO DE CARÊNCIA NÃO CUMPRIDO');

  INSERT INTO zovek_pec.ponto_controle VALUES
    ('REC', 'RECEPÇÃO DOS ANIMAIS', 1), ('ESF', 'ESFOLA', 2), ('EVI', 'EVISCERAÇÃO', 3),
    ('TOA', 'TOALETE', 4), ('CLA', 'CLASSIFICAÇÃO E TIPIFICAÇÃO', 5),
    ('CAM', 'CÂMARA DE RESFRIAMENTO', 6), ('DES', 'DESOSSA', 7), ('EXP', 'EXPEDIÇÃO', 8);

  INSERT INTO zovek_pec.tipificacao_gado VALUES
    (1, 'MI', 'MACHO INTEIRO', 0, NULL), (2, 'MC', 'MACHO CASTRADO', 0, NULL),
    (3, 'F', 'FÊMEA', 0, NULL), (4, 'NOV', 'NOVILHA PRECOCE', 0, NULL),
    (5, 'GRX', 'CONDENADA - GRAXARIA', 1, 'GRAX');

  -- warehouses and rooms
  INSERT INTO zovek_mat.almoxarifado VALUES
    (10, 1, 'CÂMARAS DE RESFRIAMENTO', 1), (11, 1, 'TÚNEIS E ESTOCAGEM', 1),
    (20, 2, 'CÂMARAS DE RESFRIAMENTO', 1), (30, 3, 'CÂMARAS DE RESFRIAMENTO', 1);

  -- company 1 chilling rooms, then the inactive one, the tunnel, the storage,
  -- then the other companies' rooms
  FOREACH v_sala IN ARRAY v_salas LOOP
    v_id_camara := v_id_camara + 1;
    v_cam_ids := v_cam_ids || v_id_camara;
    INSERT INTO zovek_mat.camara VALUES (v_id_camara, 100 + v_sala, v_sala,
      'CÂMARA DE RESFRIAMENTO ' || lpad(v_sala::text, 2, '0'), 'C', 1, v_capacidade);
  END LOOP;
  INSERT INTO zovek_mat.camara VALUES
    (v_id_camara + 1, 140, 40, 'CÂMARA DE RESFRIAMENTO 40 (EM REFORMA)', 'C', 0, 320),
    (v_id_camara + 2, 150, 50, 'TÚNEL DE CONGELAMENTO 01', 'T', 1, 600),
    (v_id_camara + 3, 160, 60, 'ESTOCAGEM DE CONGELADOS', 'E', 1, 20000),
    (v_id_camara + 4, 201, 1, 'CÂMARA 01', 'C', 1, 240),
    (v_id_camara + 5, 202, 2, 'CÂMARA 02', 'C', 1, 240),
    (v_id_camara + 6, 301, 1, 'CÂMARA 01', 'C', 1, 240);

  -- rails: v_trilhos per room (ids in room order)
  FOR v_cam IN 1 .. v_id_camara + 6 LOOP
    FOR v_k IN 1 .. CASE WHEN v_cam <= v_id_camara THEN v_trilhos ELSE 3 END LOOP
      v_id_end := v_id_end + 1;
      INSERT INTO zovek_mat.endereco_almoxarifado
      SELECT v_id_end,
             CASE WHEN v_cam <= v_id_camara + 1 THEN 10 WHEN v_cam <= v_id_camara + 3 THEN 11
                  WHEN v_cam <= v_id_camara + 5 THEN 20 ELSE 30 END,
             v_cam, 'C' || lpad(c.codigo_camara::text, 3, '0') || ' TRILHO ' || lpad(v_k::text, 2, '0'),
             v_k, 1
        FROM zovek_mat.camara c WHERE c.id_camara = v_cam;
    END LOOP;
  END LOOP;

  -- opening records
  FOR v_i IN 1 .. array_length(v_cam_ids, 1) LOOP
    v_cam := v_cam_ids[v_i];
    IF v_i = array_length(v_cam_ids, 1) THEN
      CONTINUE;                                   -- the last room has no opening record
    ELSIF v_i = 1 THEN
      v_id_hist := v_id_hist + 1;
      INSERT INTO zovek_pec.historico_abertura_camara VALUES
        (v_id_hist, v_cam, d, d + time '05:30', d + time '23:40', 1, 'SUPERVISOR');
    ELSIF v_i = 2 THEN
      INSERT INTO zovek_pec.historico_abertura_camara VALUES
        (v_id_hist + 1, v_cam, d, d + time '05:30', d + 1 + time '06:15', 1, 'SUPERVISOR'),
        (v_id_hist + 2, v_cam, d, d + time '14:10', NULL, 0, 'SUPERVISOR');
      v_id_hist := v_id_hist + 2;
    ELSIF v_i = 3 OR v_i % 5 = 0 THEN
      v_id_hist := v_id_hist + 1;
      INSERT INTO zovek_pec.historico_abertura_camara VALUES
        (v_id_hist, v_cam, d, d + time '05:30' + make_interval(mins => 20 * v_i), NULL, 0, 'SUPERVISOR');
    ELSE
      v_id_hist := v_id_hist + 1;
      INSERT INTO zovek_pec.historico_abertura_camara VALUES
        (v_id_hist, v_cam, d, d + time '05:30' + make_interval(mins => 20 * v_i),
         d + 1 + time '02:00' + make_interval(mins => 10 * v_i), (v_i % 2), 'SUPERVISOR');
    END IF;
  END LOOP;
  INSERT INTO zovek_pec.historico_abertura_camara VALUES
    (v_id_hist + 1, v_cam_ids[1], d - 1, d - 1 + time '05:30', d - 1 + time '22:50', 1, 'SUPERVISOR'),
    (v_id_hist + 2, v_cam_ids[2], d - 1, d - 1 + time '05:30', d + time '04:10', 0, 'SUPERVISOR'),
    (v_id_hist + 3, v_id_camara + 4, d, d + time '06:00', d + time '21:30', 1, 'SUPERVISOR'),
    (v_id_hist + 4, v_id_camara + 5, d, d + time '06:00', NULL, 0, 'SUPERVISOR'),
    (v_id_hist + 5, v_id_camara + 6, d, d + time '06:30', d + time '20:00', 0, 'SUPERVISOR');

  -- cattle owners and their farms
  v_n_pec := greatest(12, v_lotes / 2 + 10);
  FOR v_i IN 1 .. v_n_pec LOOP
    IF random() < 0.15 THEN
      v_nome := 'Agropecuária ' || r08_demo.um_de(v_fazendas) || ' Ltda';
    ELSE
      v_k := r08_demo.rnd(1, array_length(v_sobrenomes, 1));
      v_nome := r08_demo.um_de(v_nomes) || ' ' || v_sobrenomes[v_k] || ' '
                || v_sobrenomes[1 + (v_k + r08_demo.rnd(0, 20)) % array_length(v_sobrenomes, 1)];
    END IF;
    INSERT INTO zovek_pec.pecuarista VALUES (v_i, v_nome,
      lpad(r08_demo.rnd(0, 999)::text, 3, '0') || '.' || lpad(r08_demo.rnd(0, 999)::text, 3, '0')
      || '.' || lpad(r08_demo.rnd(0, 999)::text, 3, '0') || '-' || lpad(r08_demo.rnd(0, 99)::text, 2, '0'));
    FOR v_k IN 1 .. r08_demo.rnd(1, 2) LOOP
      v_mun := r08_demo.um_de(v_municipios);
      INSERT INTO zovek_pec.propriedade_rural VALUES (v_i * 10 + v_k, v_i,
        r08_demo.um_de(ARRAY['Fazenda ', 'Fazenda ', 'Fazenda ', 'Estância ', 'Sítio '])
          || r08_demo.um_de(v_fazendas),
        split_part(v_mun, '|', 1), split_part(v_mun, '|', 2),
        lpad(r08_demo.rnd(1, 99999999)::text, 8, '0'));
    END LOOP;
  END LOOP;

  -- lot sizes of company 1 on D: random partition of the heads
  IF v_tam_lotes IS NULL THEN
    v_tam_lotes := '{}';
    v_resto := v_cabecas;
    FOR v_i IN 1 .. v_lotes LOOP
      IF v_i = v_lotes THEN
        v_k := v_resto;
      ELSE
        v_k := greatest(1, least(v_resto - (v_lotes - v_i),
               round(v_cabecas::numeric / v_lotes * (0.4 + random() * 1.2))::integer));
      END IF;
      v_tam_lotes := v_tam_lotes || v_k;
      v_resto := v_resto - v_k;
    END LOOP;
  END IF;

  -- company 1, line 1, D: lots and carcasses; rooms filled in slaughter order,
  -- the last heads of the day in the inactive room 140
  v_ativos := v_cabecas - greatest(2, v_cabecas / 200);
  v_seq := 0;
  FOR v_i IN 1 .. v_lotes LOOP
    v_id_ordem := v_id_ordem + 1;
    SELECT p.id_propriedade_rural, p.id_pecuarista,
           CASE p.uf WHEN 'MT' THEN '51' WHEN 'GO' THEN '52' WHEN 'PA' THEN '15'
                     WHEN 'TO' THEN '17' ELSE '50' END
      INTO v_prop, v_k, v_uf
      FROM zovek_pec.propriedade_rural p
     ORDER BY p.id_propriedade_rural
    OFFSET r08_demo.rnd(0, (SELECT count(*)::integer - 1 FROM zovek_pec.propriedade_rural)) LIMIT 1;
    INSERT INTO zovek_pec.ordem_compra_gado VALUES (v_id_ordem, 1, 1,
      '2026/' || lpad((4000 + v_id_ordem)::text, 6, '0'), v_k, v_prop,
      d - r08_demo.rnd(2, 15), v_tam_lotes[v_i], 1);
    v_id_lote := v_id_lote + 1;
    INSERT INTO zovek_pec.lote_abate VALUES (v_id_lote, v_id_ordem, v_i, d,
      v_destinos_lote[r08_demo.rnd(1, 11)], v_tam_lotes[v_i]);
    FOR v_k IN 1 .. v_tam_lotes[v_i] LOOP
      v_seq := v_seq + 1;
      v_id_reg := v_id_reg + 1;
      IF p_tamanho = 'small' THEN
        v_sala := CASE WHEN v_seq <= 10 THEN 1 WHEN v_seq <= 17 THEN 2
                       WHEN v_seq <= 24 THEN 3 WHEN v_seq <= 28 THEN 4 ELSE 0 END;
      ELSIF v_seq <= v_ativos THEN
        v_sala := 1 + (v_seq - 1) * array_length(v_cam_ids, 1) / v_ativos;
      ELSE
        v_sala := 0;
      END IF;
      v_cam := CASE WHEN v_sala = 0 THEN v_id_camara + 1 ELSE v_cam_ids[v_sala] END;
      -- rail within the room
      SELECT e.id_endereco_almoxarifado INTO v_end
        FROM zovek_mat.endereco_almoxarifado e
       WHERE e.id_camara = v_cam
       ORDER BY e.trilho OFFSET (v_seq % v_trilhos) LIMIT 1;
      PERFORM r08_demo.gera_carcaca(v_id_reg, 1, v_id_lote, d, v_seq, v_end, v_prop, v_uf, true);
    END LOOP;
  END LOOP;

  -- company 1, line 1, the day before: lot 1 of 4 head in the first room
  v_id_ordem := v_id_ordem + 1;
  INSERT INTO zovek_pec.ordem_compra_gado VALUES (v_id_ordem, 1, 1,
    '2026/' || lpad((4000 + v_id_ordem)::text, 6, '0'), 1, 11, d - 8, 4, 1);
  v_id_lote := v_id_lote + 1;
  INSERT INTO zovek_pec.lote_abate VALUES (v_id_lote, v_id_ordem, 1, d - 1, 2, 4);
  SELECT min(e.id_endereco_almoxarifado) INTO v_end
    FROM zovek_mat.endereco_almoxarifado e WHERE e.id_camara = v_cam_ids[1];
  FOR v_k IN 1 .. 4 LOOP
    v_id_reg := v_id_reg + 1;
    PERFORM r08_demo.gera_carcaca(v_id_reg, 1, v_id_lote, d - 1, v_k, v_end, 11, '51', true);
  END LOOP;

  -- company 2, line 4, D: lots 1 (one head), 2 and 3, rooms 201 and 202
  v_resto := greatest(9, v_cabecas / 10);
  FOR v_i IN 1 .. 3 LOOP
    v_id_ordem := v_id_ordem + 1;
    v_k := CASE v_i WHEN 1 THEN 1 WHEN 2 THEN (v_resto - 1) / 2 ELSE v_resto - 1 - (v_resto - 1) / 2 END;
    INSERT INTO zovek_pec.ordem_compra_gado VALUES (v_id_ordem, 2, 4,
      '2026/' || lpad((7000 + v_id_ordem)::text, 6, '0'), 1 + v_i, (1 + v_i) * 10 + 1,
      d - 5, v_k, 1);
    v_id_lote := v_id_lote + 1;
    INSERT INTO zovek_pec.lote_abate VALUES (v_id_lote, v_id_ordem, v_i, d,
      CASE v_i WHEN 1 THEN 3 WHEN 2 THEN 6 ELSE 9 END, v_k);
  END LOOP;
  v_seq := 0;
  FOR v_i IN v_id_lote - 2 .. v_id_lote LOOP
    FOR v_k IN 1 .. (SELECT quantidade_cabecas FROM zovek_pec.lote_abate WHERE id_lote_abate = v_i) LOOP
      v_seq := v_seq + 1;
      v_id_reg := v_id_reg + 1;
      SELECT e.id_endereco_almoxarifado INTO v_end
        FROM zovek_mat.endereco_almoxarifado e
       WHERE e.id_camara = v_id_camara + CASE WHEN v_seq * 2 <= v_resto THEN 4 ELSE 5 END
       ORDER BY e.trilho OFFSET (v_seq % 3) LIMIT 1;
      PERFORM r08_demo.gera_carcaca(v_id_reg, 2, v_i, d, v_seq, v_end,
        (SELECT oc.id_propriedade_rural FROM zovek_pec.ordem_compra_gado oc
           JOIN zovek_pec.lote_abate l USING (id_ordem_compra_gado) WHERE l.id_lote_abate = v_i),
        '15', false);
    END LOOP;
  END LOOP;
  -- company 2 does not classify by band: the halves hang together
  UPDATE zovek_pec.registro_abate SET id_endereco_almoxarifado_b = NULL,
         procedencia_camara_b = procedencia_camara, procedencia_classfinal_b = procedencia_classfinal
   WHERE codigo_empresa = 2;

  -- company 3, line 5, D: one lot of three head
  v_id_ordem := v_id_ordem + 1;
  INSERT INTO zovek_pec.ordem_compra_gado VALUES (v_id_ordem, 3, 5, '2026/009001', 5, 51, d - 3, 3, 1);
  v_id_lote := v_id_lote + 1;
  INSERT INTO zovek_pec.lote_abate VALUES (v_id_lote, v_id_ordem, 1, d, 9, 3);
  SELECT min(e.id_endereco_almoxarifado) INTO v_end
    FROM zovek_mat.endereco_almoxarifado e WHERE e.id_camara = v_id_camara + 6;
  FOR v_k IN 1 .. 3 LOOP
    v_id_reg := v_id_reg + 1;
    PERFORM r08_demo.gera_carcaca(v_id_reg, 3, v_id_lote, d, v_k, v_end, 51, '50', false);
  END LOOP;

  PERFORM r08_demo.aplica_casos_fixos();
  PERFORM r08_demo.calcula_conformidade();

  RETURN format('%s day of %s, company 1: %s head in %s lots and %s chilling rooms (%s carcasses in all, '
                'every company and day)',
                p_tamanho, d,
                (SELECT count(*) FROM zovek_pec.registro_abate WHERE codigo_empresa = 1 AND data_abate = d),
                (SELECT count(DISTINCT id_lote_abate) FROM zovek_pec.registro_abate
                  WHERE codigo_empresa = 1 AND data_abate = d),
                array_length(v_cam_ids, 1), (SELECT count(*) FROM zovek_pec.registro_abate));
END;
$$;

-- The fixed cases listed at the top of this file, written over the random
-- carcasses of company 1, line 1, 2026-11-10 (and two of company 2).
CREATE FUNCTION r08_demo.aplica_casos_fixos() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  d constant date := date '2026-11-10';
  r bigint;
  h constant timestamp(0) := timestamp '2026-11-10 15:00';
  v_end integer;
  v_i integer;
  v_codigos integer[] := ARRAY[11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 101, 102, 103];
BEGIN
  -- a clean, traced, exportable base for carcasses 1..15
  UPDATE zovek_pec.registro_abate
     SET id_tipificacao = 2, id_tipificacao_b = 2, resultado_classificacao = 'EX',
         motivo_desclassificacao = NULL, ph = 5.62, ph_b = 5.64,
         procedencia_camara = NULL, procedencia_camara_b = NULL,
         procedencia_classfinal = 2, procedencia_classfinal_b = 2,
         id_endereco_almoxarifado_b = NULL
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate <= 15;
  UPDATE zovek_pec.dia SET desclassificado = 0
   WHERE id_dia IN (SELECT id_dia FROM zovek_pec.registro_abate
                     WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate <= 15);
  DELETE FROM zovek_pec.historico_anomalia
   WHERE id_registro_abate IN (SELECT id_registro_abate FROM zovek_pec.registro_abate
                                WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate <= 15);
  -- every carcass 1..15 has a DIA (10 loses it below)
  INSERT INTO zovek_pec.dia (id_dia, numero_dia, desclassificado, id_propriedade_rural, data_emissao)
  SELECT r.id_registro_abate, r08_demo.numero_sisbov(r.id_registro_abate, '51'), 0, NULL, d - 400
    FROM zovek_pec.registro_abate r
   WHERE r.codigo_empresa = 1 AND r.data_abate = d AND r.sequencia_abate <= 15 AND r.id_dia IS NULL;
  UPDATE zovek_pec.registro_abate SET id_dia = id_registro_abate
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate <= 15 AND id_dia IS NULL;

  -- 1: chilling-room destination on band A, final-classification destination on band B
  UPDATE zovek_pec.registro_abate SET procedencia_camara = 3, procedencia_classfinal = 2,
         procedencia_camara_b = NULL, procedencia_classfinal_b = 2
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 1;
  -- 2: the lot's destination on both bands
  UPDATE zovek_pec.registro_abate SET procedencia_camara = NULL, procedencia_classfinal = NULL,
         procedencia_camara_b = NULL, procedencia_classfinal_b = NULL
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 2;
  -- 3: rendering, both bands; 15: band B only
  UPDATE zovek_pec.registro_abate SET id_tipificacao = 5, id_tipificacao_b = 5
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 3;
  UPDATE zovek_pec.registro_abate SET id_tipificacao_b = 5
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 15;

  -- anomalies of 4..8
  SELECT id_registro_abate INTO r FROM zovek_pec.registro_abate
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 4;
  INSERT INTO zovek_pec.historico_anomalia VALUES
    (r * 100 + 1, r, 'CAM', 'A', 11, 'NR', h, 'INSPETOR1'),
    (r * 100 + 2, r, 'CAM', 'A', 12, 'EX', h, 'INSPETOR1');
  SELECT id_registro_abate INTO r FROM zovek_pec.registro_abate
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 5;
  INSERT INTO zovek_pec.historico_anomalia VALUES (r * 100 + 1, r, 'CAM', 'B', 13, 'EX', h, 'INSPETOR1');
  SELECT id_registro_abate INTO r FROM zovek_pec.registro_abate
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 6;
  INSERT INTO zovek_pec.historico_anomalia VALUES (r * 100 + 1, r, 'DES', 'A', 14, 'NR', h, 'INSPETOR2');
  SELECT id_registro_abate INTO r FROM zovek_pec.registro_abate
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 7;
  INSERT INTO zovek_pec.historico_anomalia VALUES (r * 100 + 1, r, 'CLA', 'B', 15, 'NE', h, 'INSPETOR2');
  SELECT id_registro_abate INTO r FROM zovek_pec.registro_abate
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 8;
  FOR v_i IN 1 .. array_length(v_codigos, 1) LOOP
    INSERT INTO zovek_pec.historico_anomalia VALUES
      (r * 100 + v_i, r, 'CAM', 'A', v_codigos[v_i], 'NE', h, 'INSPETOR3');
  END LOOP;

  -- 9: band B on a rail of the next room
  SELECT e2.id_endereco_almoxarifado INTO v_end
    FROM zovek_pec.registro_abate ra
    JOIN zovek_mat.endereco_almoxarifado e1 ON e1.id_endereco_almoxarifado = ra.id_endereco_almoxarifado
    JOIN zovek_mat.endereco_almoxarifado e2 ON e2.id_camara = e1.id_camara + 1
   WHERE ra.codigo_empresa = 1 AND ra.data_abate = d AND ra.sequencia_abate = 9
   ORDER BY e2.trilho LIMIT 1;
  UPDATE zovek_pec.registro_abate SET id_endereco_almoxarifado_b = v_end
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 9;

  -- 10: no DIA; 11: DIA disqualified
  UPDATE zovek_pec.registro_abate SET id_dia = NULL, numero_brinco = '4471'
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 10;
  UPDATE zovek_pec.dia SET desclassificado = 1
   WHERE id_dia = (SELECT id_dia FROM zovek_pec.registro_abate
                    WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 11);

  -- 12..14: classification results
  UPDATE zovek_pec.registro_abate SET resultado_classificacao = NULL
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 12;
  UPDATE zovek_pec.registro_abate SET resultado_classificacao = 'NR', motivo_desclassificacao = 'SSIS'
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 13;
  UPDATE zovek_pec.registro_abate SET resultado_classificacao = 'NE', motivo_desclassificacao = 'PHAL',
         ph = 6.30, ph_b = 6.28
   WHERE codigo_empresa = 1 AND data_abate = d AND sequencia_abate = 14;

  -- company 2: carcass 1 with a disqualifying anomaly at CAM, carcass 2 to rendering
  SELECT id_registro_abate INTO r FROM zovek_pec.registro_abate
   WHERE codigo_empresa = 2 AND data_abate = d AND sequencia_abate = 1;
  DELETE FROM zovek_pec.historico_anomalia WHERE id_registro_abate = r;
  INSERT INTO zovek_pec.historico_anomalia VALUES (r * 100 + 1, r, 'CAM', 'AB', 11, 'NR', h, 'INSPETOR1');
  UPDATE zovek_pec.registro_abate SET ph = 5.70, ph_b = 5.75, id_tipificacao = 2, id_tipificacao_b = 2
   WHERE id_registro_abate = r;
  UPDATE zovek_pec.registro_abate SET id_tipificacao = 5, id_tipificacao_b = 5
   WHERE codigo_empresa = 2 AND data_abate = d AND sequencia_abate = 2;
END;
$$;

-- Conforming destinations of every piece. A piece sent to rendering conforms
-- to none. Otherwise it conforms to each active 'P' destination whose pH limit
-- it meets; destinations that need traceability also need a valid SISBOV DIA,
-- the result 'EX' and no disqualifying anomaly before the end of chilling
-- (control points of order < 7). Band-classifying companies get rows per band;
-- the others one row set for the whole carcass ('AB', worst pH of the halves).
CREATE FUNCTION r08_demo.calcula_conformidade() RETURNS void LANGUAGE sql AS $$
  DELETE FROM zovek_pec.registro_abate_destino;
  WITH peca AS (
    SELECT r.id_registro_abate, b.banda,
           CASE b.banda WHEN 'A' THEN r.ph WHEN 'B' THEN r.ph_b ELSE greatest(r.ph, r.ph_b) END AS ph,
           CASE b.banda WHEN 'A' THEN ta.graxaria WHEN 'B' THEN tb.graxaria
                ELSE greatest(ta.graxaria, tb.graxaria) END AS graxaria,
           (r.id_dia IS NOT NULL AND dd.desclassificado = 0
            AND r.resultado_classificacao = 'EX'
            AND NOT EXISTS (SELECT 1 FROM zovek_pec.historico_anomalia h
                              JOIN zovek_pec.ponto_controle p ON p.ponto_controle = h.ponto_controle
                             WHERE h.id_registro_abate = r.id_registro_abate
                               AND h.banda = b.banda AND p.ordem < 7
                               AND h.resultado_classificacao IN ('NR', 'NE'))) AS exportavel
      FROM zovek_pec.registro_abate r
      LEFT JOIN zovek_pec.parametros pr ON pr.codigo_empresa = r.codigo_empresa
      LEFT JOIN zovek_pec.dia dd ON dd.id_dia = r.id_dia
      LEFT JOIN zovek_pec.tipificacao_gado ta ON ta.id_tipificacao_gado = r.id_tipificacao
      LEFT JOIN zovek_pec.tipificacao_gado tb ON tb.id_tipificacao_gado = r.id_tipificacao_b
      CROSS JOIN LATERAL (SELECT unnest(CASE WHEN coalesce(pr.utiliza_desclassificacao_banda, 0) = 1
                                             THEN ARRAY['A', 'B'] ELSE ARRAY['AB'] END) AS banda) b)
  INSERT INTO zovek_pec.registro_abate_destino (id_registro_abate, banda, id_destino_abate)
  SELECT p.id_registro_abate, p.banda, da.id_destino_abate
    FROM peca p
    JOIN zovek_pec.destino_abate da
      ON da.tipo_destino = 'P' AND da.ativo = 1
     AND (da.limite_ph IS NULL OR p.ph <= da.limite_ph)
     AND (da.exige_rastreabilidade = 0 OR p.exportavel)
   WHERE coalesce(p.graxaria, 0) = 0;
$$;

-- Moves the generated day (and everything dated around it) from 2026-11-10
-- to p_data, keeping every distance between dates: scripts/run-demo loads the
-- day on the date the report form opens with. Returns the days moved.
CREATE FUNCTION r08_demo.desloca_dia(p_data date) RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
  dias constant integer := p_data - date '2026-11-10';
  c record;
BEGIN
  IF dias = 0 THEN
    RETURN 0;
  END IF;
  FOR c IN SELECT col.table_schema, col.table_name, col.column_name, col.data_type
             FROM information_schema.columns col
             JOIN information_schema.tables t
               ON t.table_schema = col.table_schema AND t.table_name = col.table_name
            WHERE t.table_type = 'BASE TABLE'
              AND col.table_schema IN ('zovek', 'zovek_pec', 'zovek_pcp', 'zovek_mat', 'zovek_fis')
              AND NOT (col.table_schema = 'zovek' AND col.table_name = 'clausula_in')
              AND col.data_type IN ('date', 'timestamp without time zone', 'timestamp with time zone')
  LOOP
    IF c.data_type = 'date' THEN
      EXECUTE format('UPDATE %I.%I SET %I = %I + %s', c.table_schema, c.table_name, c.column_name, c.column_name, dias);
    ELSE
      EXECUTE format('UPDATE %I.%I SET %I = %I + make_interval(days => %s)', c.table_schema, c.table_name,
                     c.column_name, c.column_name, dias);
    END IF;
  END LOOP;
  RETURN dias;
END $$;

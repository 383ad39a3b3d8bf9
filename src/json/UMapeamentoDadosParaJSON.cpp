#include "UMapeamentoDadosParaJSON.h"

TFieldMap *MapaLoteAbate = nullptr;
TFieldMap *MapaNotasFiscais = nullptr;
TFieldMap *MapaCarcaca = nullptr;
TFieldMap *MapaPesagemLote = nullptr;
TFieldMap *MapaPesagem = nullptr;
TFieldMap *MapaCarcacaLote = nullptr;
TFieldMap *MapaNotasFornecedor = nullptr;
TFieldMap *MapaLadoCarcaca = nullptr;

void TFieldMap::Add(const QString &text, TDeDadosParaJSON *entry)
{
    items_.emplace_back(text, std::unique_ptr<TDeDadosParaJSON>(entry));
}

int TFieldMap::IndexOf(const QString &text) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first.compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TDeDadosParaJSON *TFieldMap::Find(const QString &text) const
{
    const int i = IndexOf(text);
    return i < 0 ? nullptr : items_[size_t(i)].second.get();
}

void TFieldMap::Clear()
{
    // Entries are released one by one; a failing one does not stop the rest.
    for (auto &item : items_) {
        try {
            item.second.reset();
        } catch (...) {}
    }
    items_.clear();
}

namespace {
void add(TFieldMap *map, const char *column, const char *key, TJSONTipoCampo type)
{
    const QString name = QString::fromLatin1(column);
    map->Add(name, new TDeDadosParaJSON(name, QString::fromLatin1(key), type));
}

void release(TFieldMap *&map)
{
    if (!map)
        return;
    map->Clear();
    delete map;
    map = nullptr;
}
} // namespace

void CriarMapeamentos()
{
    if (MapaLoteAbate)
        return;
    MapaLoteAbate = new TFieldMap;
    add(MapaLoteAbate, "NUMERO_ORDEM_PRODUCAO", "nr_op", tpString);
    add(MapaLoteAbate, "DATA_ABATE", "dt_abate", tpDate);
    add(MapaLoteAbate, "CNPJ_FRIGORIFICO", "cnpj_emp_destino", tpString);
    add(MapaLoteAbate, "PROPRIEDADE_RURAL", "faz_nome", tpString);
    add(MapaLoteAbate, "NUMERO_CAR", "faz_num_car", tpString);
    add(MapaLoteAbate, "INCRA", "faz_num_incra", tpString);
    add(MapaLoteAbate, " ", "faz_num_lar_lau", tpString);
    add(MapaLoteAbate, " ", "faz_num_licenca_ambiental", tpString);
    add(MapaLoteAbate, " ", "faz_num_licenca_operacao", tpString);
    add(MapaLoteAbate, "NIRF", "faz_num_nirf", tpString);
    add(MapaLoteAbate, " ", "faz_num_sisbov", tpString);
    add(MapaLoteAbate, "PROPRIEDADE_ENDERECO", "faz_endereco", tpString);
    add(MapaLoteAbate, "PROPRIEDADE_CIDADE", "faz_cidade", tpString);
    add(MapaLoteAbate, "PROPRIEDADE_ESTADO", "faz_estado", tpString);
    add(MapaLoteAbate, "PROPRIEDADE_CEP", "faz_cep", tpString);
    add(MapaLoteAbate, "ID_LOTE_ECOTRACE", "nr_lote_abate", tpString);
    add(MapaLoteAbate, "SEQUENCIA", "nr_escala_abate", tpString);
    add(MapaLoteAbate, "SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", tpString);
    add(MapaLoteAbate, "CURRAIS", "nr_currais", tpString);
    add(MapaLoteAbate, "SIGLA", "mercado", tpString);
    add(MapaLoteAbate, "QUANTIDADE", "qtde", tpInteger);
    add(MapaLoteAbate, "ESPECIE", "tipo_animal", tpString);
    add(MapaLoteAbate, "GTAS", "gtas", tpString);
    add(MapaLoteAbate, "NOME_PRODUTOR", "prod_nome_razaosocial", tpString);
    add(MapaLoteAbate, "CNPJ_PROPRIEDADE", "prod_cpf_cnpj", tpString);
    add(MapaLoteAbate, "INSCRICAO_PRODUTOR", "prod_num_ie", tpString);
    add(MapaLoteAbate, "NUMERO_RG", "prod_rg", tpString);
    add(MapaLoteAbate, "RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", tpString);
    add(MapaLoteAbate, "DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", tpDate);
    add(MapaLoteAbate, "ENDERECO", "prod_endereco", tpString);
    add(MapaLoteAbate, "CIDADE", "prod_cidade", tpString);
    add(MapaLoteAbate, "UF", "prod_estado", tpString);
    add(MapaLoteAbate, "CEP", "prod_cep", tpString);
    add(MapaLoteAbate, "E_MAIL", "prod_email", tpString);
    add(MapaLoteAbate, " ", "dt_alteracao_escala", tpDate);
    add(MapaLoteAbate, "NUMERO_MONITORAMENTO_TAC", "id_monitoramento", tpString);
    MapaNotasFiscais = new TFieldMap;
    add(MapaNotasFiscais, "CHAVE_ACESSO", "chave", tpString);
    add(MapaNotasFiscais, "NUMERO_NOTA_FISCAL_PRODUTOR", "numero", tpString);
    add(MapaNotasFiscais, "SERIE", "serie", tpString);
    MapaCarcaca = new TFieldMap;
    add(MapaCarcaca, "id_acabamento", "in_id_acabamento", tpInteger);
    add(MapaCarcaca, "id_conformacao", "in_id_conformacao", tpInteger);
    add(MapaCarcaca, "id_contusao", "in_flag_contusao", tpInteger);
    add(MapaCarcaca, "data_abate", "in_dt_abate", tpDate);
    add(MapaCarcaca, "id_destino_abate", "in_id_destino_abate", tpInteger);
    add(MapaCarcaca, "id_destino_mercado", "in_id_destino_mercado", tpNumeric);
    add(MapaCarcaca, "st_genero_animal", "in_st_genero_animal", tpString);
    add(MapaCarcaca, "st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", tpString);
    add(MapaCarcaca, "id_escala_abate", "in_nr_escala_abate", tpInteger);
    add(MapaCarcaca, "id_empresa_abate", "in_id_empresa_abate", tpString);
    add(MapaCarcaca, "st_forn_ie", "in_st_forn_ie", tpString);
    add(MapaCarcaca, "id_status_integracao", "in_id_status_integracao", tpInteger);
    add(MapaCarcaca, "nr_banda", "in_nr_banda", tpInteger);
    add(MapaCarcaca, "id_maturidade", "in_id_maturidade", tpInteger);
    add(MapaCarcaca, "nr_lote_abate", "in_nr_lote_abate", tpString);
    add(MapaCarcaca, "id_raca", "in_id_raca", tpInteger);
    add(MapaCarcaca, "nr_sequencial", "in_nr_sequencial", tpInteger);
    add(MapaCarcaca, "nr_sequencial_final", "in_nr_sequencial_final", tpInteger);
    add(MapaCarcaca, "st_sisbov", "in_st_sisbov", tpString);
    add(MapaCarcaca, "st_chip", "in_st_chip", tpString);
    add(MapaCarcaca, "peso", "in_peso", tpNumeric);
    add(MapaCarcaca, "in_dif", "in_dif", tpString);
    add(MapaCarcaca, "cod_barra_ind", "in_cod_barra_ind", tpString);
    MapaPesagemLote = new TFieldMap;
    add(MapaPesagemLote, "DATA_ABATE", "in_dt_abate", tpDate);
    add(MapaPesagemLote, "SEQUENCIA", "in_nr_sequencial", tpInteger);
    add(MapaPesagemLote, "CARCACA", "in_nr_banda", tpInteger);
    add(MapaPesagemLote, "PESO", "in_peso", tpNumeric);
    add(MapaPesagemLote, "ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString);
    MapaPesagem = new TFieldMap;
    add(MapaPesagem, "DATA_ABATE", "in_dt_abate", tpDate);
    add(MapaPesagem, "SEQUENCIA", "in_nr_sequencial", tpInteger);
    add(MapaPesagem, "CARCACA", "in_nr_banda", tpInteger);
    add(MapaPesagem, "PESO", "in_peso", tpNumeric);
    MapaCarcacaLote = new TFieldMap;
    add(MapaCarcacaLote, "DATA_ABATE", "in_dt_abate", tpDate);
    add(MapaCarcacaLote, "SEQUENCIA", "in_nr_sequencial", tpInteger);
    add(MapaCarcacaLote, "CARCACA", "in_nr_banda", tpInteger);
    add(MapaCarcacaLote, "ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString);
    MapaNotasFornecedor = new TFieldMap;
    add(MapaNotasFornecedor, "data_abate", "v_dt_abate", tpDate);
    add(MapaNotasFornecedor, "st_forn_cpf_cnpj", "v_forn_cpf_cnpj", tpString);
    add(MapaNotasFornecedor, "st_forn_ie", "v_forn_ie", tpString);
    add(MapaNotasFornecedor, "forn_nfs", "v_forn_nfes", tpString);
    add(MapaNotasFornecedor, "nr_lote_abate", "v_nr_lote_abate", tpString);
    add(MapaNotasFornecedor, "nr_sequencial", "v_nr_sequencial", tpInteger);
    add(MapaNotasFornecedor, "nr_sequencial_final", "v_nr_sequencial_final", tpInteger);
    add(MapaNotasFornecedor, "id_escala_abate", "v_nr_escala_abate", tpInteger);
    MapaLadoCarcaca = new TFieldMap;
    add(MapaLadoCarcaca, "dt_abate", "in_dt_abate", tpDate);
    add(MapaLadoCarcaca, "nr_sequencial", "in_nr_sequencial", tpInteger);
    add(MapaLadoCarcaca, "nr_lote_abate", "in_nr_lote_abate", tpString);
    add(MapaLadoCarcaca, "nr_lado", "in_nr_lado", tpInteger);
}

void LiberarMapeamentos()
{
    release(MapaLoteAbate);
    release(MapaNotasFiscais);
    release(MapaCarcaca);
    release(MapaPesagemLote);
    release(MapaPesagem);
    release(MapaCarcacaLote);
    release(MapaNotasFornecedor);
    release(MapaLadoCarcaca);
}

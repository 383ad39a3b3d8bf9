/*
 * Defines the eight global field maps and builds them from static tables. Each table row gives a
 * data set column, a JSON key and a value kind. CriarMapeamentos turns every row into a
 * TDeDadosParaJSON stored under its column name in a new TFieldMap. mapTables ties each global
 * pointer to its rows, so building and releasing walk the same list in the same order.
 * LiberarMapeamentos clears, deletes and nulls each map, after which CriarMapeamentos can build
 * them again.
 */
#include "UMapeamentoDadosParaJSON.h"

#include <span>

// Null until CriarMapeamentos runs and again after LiberarMapeamentos; MapaLoteAbate also serves
// as the built flag.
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
    // Takes ownership of entry. A null entry is stored as an empty slot, and a repeated text is
    // appended rather than replaced.
    items_.emplace_back(text, std::unique_ptr<TDeDadosParaJSON>(entry));
}

int TFieldMap::IndexOf(const QString &text) const
{
    // A linear, case-insensitive scan, so "data_abate" matches "DATA_ABATE". With duplicates, the
    // lowest index wins.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first.compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TDeDadosParaJSON *TFieldMap::Find(const QString &text) const
{
    const int i = IndexOf(text);
    // The entry stays owned by the map and is valid until Clear runs or the map is deleted.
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
    // Drops the emptied pairs, leaving Count() at zero.
    items_.clear();
}

namespace {
// One column of a map: the data set column, its JSON key and kind.
struct Field {
    // Pointers to string literals, read as Latin-1 when the map is built.
    const char *column;
    const char *key;
    TJSONTipoCampo type;
};

constexpr Field MapaLoteAbateFields[] = {
    {"NUMERO_ORDEM_PRODUCAO", "nr_op", tpString},
    {"DATA_ABATE", "dt_abate", tpDate},
    {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", tpString},
    {"PROPRIEDADE_RURAL", "faz_nome", tpString},
    {"NUMERO_CAR", "faz_num_car", tpString},
    {"INCRA", "faz_num_incra", tpString},
    {" ", "faz_num_lar_lau", tpString},
    {" ", "faz_num_licenca_ambiental", tpString},
    {" ", "faz_num_licenca_operacao", tpString},
    {"NIRF", "faz_num_nirf", tpString},
    {" ", "faz_num_sisbov", tpString},
    {"PROPRIEDADE_ENDERECO", "faz_endereco", tpString},
    {"PROPRIEDADE_CIDADE", "faz_cidade", tpString},
    {"PROPRIEDADE_ESTADO", "faz_estado", tpString},
    {"PROPRIEDADE_CEP", "faz_cep", tpString},
    {"ID_LOTE_ECOTRACE", "nr_lote_abate", tpString},
    {"SEQUENCIA", "nr_escala_abate", tpString},
    {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", tpString},
    {"CURRAIS", "nr_currais", tpString},
    {"SIGLA", "mercado", tpString},
    {"QUANTIDADE", "qtde", tpInteger},
    {"ESPECIE", "tipo_animal", tpString},
    {"GTAS", "gtas", tpString},
    {"NOME_PRODUTOR", "prod_nome_razaosocial", tpString},
    {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", tpString},
    {"INSCRICAO_PRODUTOR", "prod_num_ie", tpString},
    {"NUMERO_RG", "prod_rg", tpString},
    {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", tpString},
    {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", tpDate},
    {"ENDERECO", "prod_endereco", tpString},
    {"CIDADE", "prod_cidade", tpString},
    {"UF", "prod_estado", tpString},
    {"CEP", "prod_cep", tpString},
    {"E_MAIL", "prod_email", tpString},
    {" ", "dt_alteracao_escala", tpDate},
    {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", tpString},
};
constexpr Field MapaNotasFiscaisFields[] = {
    {"CHAVE_ACESSO", "chave", tpString},
    {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", tpString},
    {"SERIE", "serie", tpString},
};
// Like MapaNotasFornecedor and MapaLadoCarcaca, this map has lower-case columns. Lookup ignores
// case, but Strings() and NomeColunaDataSet() return the names as written.
constexpr Field MapaCarcacaFields[] = {
    {"id_acabamento", "in_id_acabamento", tpInteger},
    {"id_conformacao", "in_id_conformacao", tpInteger},
    {"id_contusao", "in_flag_contusao", tpInteger},
    {"data_abate", "in_dt_abate", tpDate},
    {"id_destino_abate", "in_id_destino_abate", tpInteger},
    {"id_destino_mercado", "in_id_destino_mercado", tpNumeric},
    {"st_genero_animal", "in_st_genero_animal", tpString},
    {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", tpString},
    {"id_escala_abate", "in_nr_escala_abate", tpInteger},
    {"id_empresa_abate", "in_id_empresa_abate", tpString},
    {"st_forn_ie", "in_st_forn_ie", tpString},
    {"id_status_integracao", "in_id_status_integracao", tpInteger},
    {"nr_banda", "in_nr_banda", tpInteger},
    {"id_maturidade", "in_id_maturidade", tpInteger},
    {"nr_lote_abate", "in_nr_lote_abate", tpString},
    {"id_raca", "in_id_raca", tpInteger},
    {"nr_sequencial", "in_nr_sequencial", tpInteger},
    {"nr_sequencial_final", "in_nr_sequencial_final", tpInteger},
    {"st_sisbov", "in_st_sisbov", tpString},
    {"st_chip", "in_st_chip", tpString},
    {"peso", "in_peso", tpNumeric},
    {"in_dif", "in_dif", tpString},
    {"cod_barra_ind", "in_cod_barra_ind", tpString},
};
// MapaPesagemLote is MapaPesagem plus ID_LOTE_ECOTRACE, and MapaCarcacaLote is MapaPesagemLote
// without PESO.
constexpr Field MapaPesagemLoteFields[] = {
    {"DATA_ABATE", "in_dt_abate", tpDate},
    {"SEQUENCIA", "in_nr_sequencial", tpInteger},
    {"CARCACA", "in_nr_banda", tpInteger},
    {"PESO", "in_peso", tpNumeric},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString},
};
constexpr Field MapaPesagemFields[] = {
    {"DATA_ABATE", "in_dt_abate", tpDate},
    {"SEQUENCIA", "in_nr_sequencial", tpInteger},
    {"CARCACA", "in_nr_banda", tpInteger},
    {"PESO", "in_peso", tpNumeric},
};
constexpr Field MapaCarcacaLoteFields[] = {
    {"DATA_ABATE", "in_dt_abate", tpDate},
    {"SEQUENCIA", "in_nr_sequencial", tpInteger},
    {"CARCACA", "in_nr_banda", tpInteger},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString},
};
constexpr Field MapaNotasFornecedorFields[] = {
    {"data_abate", "v_dt_abate", tpDate},
    {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", tpString},
    {"st_forn_ie", "v_forn_ie", tpString},
    {"forn_nfs", "v_forn_nfes", tpString},
    {"nr_lote_abate", "v_nr_lote_abate", tpString},
    {"nr_sequencial", "v_nr_sequencial", tpInteger},
    {"nr_sequencial_final", "v_nr_sequencial_final", tpInteger},
    {"id_escala_abate", "v_nr_escala_abate", tpInteger},
};
constexpr Field MapaLadoCarcacaFields[] = {
    {"dt_abate", "in_dt_abate", tpDate},
    {"nr_sequencial", "in_nr_sequencial", tpInteger},
    {"nr_lote_abate", "in_nr_lote_abate", tpString},
    {"nr_lado", "in_nr_lado", tpInteger},
};

// Each map with its columns, in the order they are built.
struct MapTable {
    // The address of the global pointer, so built and release write the global itself.
    TFieldMap **map;
    // The span takes its length from the array, so adding a row needs no count kept elsewhere.
    std::span<const Field> fields;
};

const MapTable mapTables[] = {
    {&MapaLoteAbate, MapaLoteAbateFields},
    {&MapaNotasFiscais, MapaNotasFiscaisFields},
    {&MapaCarcaca, MapaCarcacaFields},
    {&MapaPesagemLote, MapaPesagemLoteFields},
    {&MapaPesagem, MapaPesagemFields},
    {&MapaCarcacaLote, MapaCarcacaLoteFields},
    {&MapaNotasFornecedor, MapaNotasFornecedorFields},
    {&MapaLadoCarcaca, MapaLadoCarcacaFields},
};

TFieldMap *built(std::span<const Field> fields)
{
    // The caller owns the returned map; here the pointer goes into a global and release deletes
    // it.
    auto *map = new TFieldMap;
    for (const Field &field : fields) {
        const QString name = QString::fromLatin1(field.column);
        // The column name serves both as the list text and as the entry's data set column.
        map->Add(name, new TDeDadosParaJSON(name, QString::fromLatin1(field.key), field.type));
    }
    return map;
}

void release(TFieldMap *&map)
{
    // Tolerates maps that were never built, so LiberarMapeamentos can run at any time.
    if (!map)
        return;
    map->Clear();
    delete map;
    // Nulling through the reference lets CriarMapeamentos build the map again later.
    map = nullptr;
}
} // namespace

void CriarMapeamentos()
{
    // Only the first map is checked, because maps are built and released together, so its state
    // stands for all eight.
    if (MapaLoteAbate)
        return;
    for (const MapTable &table : mapTables)
        *table.map = built(table.fields);
}

void LiberarMapeamentos()
{
    for (const MapTable &table : mapTables)
        release(*table.map);
}

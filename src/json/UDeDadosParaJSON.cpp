/*
 * Holds one column-to-JSON-key mapping. The constructor and setters only store what they are
 * given, so empty names and any enum value are kept as they are.
 */
#include "UDeDadosParaJSON.h"

TDeDadosParaJSON::TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI), FTipoDoCampoJSON(ATipoDoCampoJSon)
{}

void TDeDadosParaJSON::SetNomeColunaDataSet(const QString &Value)
{
    FNomeColunaDataSet = Value;
}
void TDeDadosParaJSON::SetNomeColunaAPI(const QString &Value)
{
    FNomeColunaAPI = Value;
}
void TDeDadosParaJSON::SetTipoDoCampoJSON(TJSONTipoCampo Value)
{
    FTipoDoCampoJSON = Value;
}

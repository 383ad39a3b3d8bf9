#pragma once
// One entry of a traceability field map: a data set column, the JSON key of
// the ECOTRACE record it is written under, and the kind of value to write.

#include <QString>

enum TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon);
    virtual ~TDeDadosParaJSON() = default;

    QString NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void SetNomeColunaDataSet(const QString &Value);
    QString NomeColunaAPI() const { return FNomeColunaAPI; }
    void SetNomeColunaAPI(const QString &Value);
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetTipoDoCampoJSON(TJSONTipoCampo Value);

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

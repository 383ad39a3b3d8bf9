#pragma once
// The eight ECOTRACE field maps: data set column name -> JSON key and kind.
// Built when the library loads, released when it unloads; nothing in the
// library reads them (they serve the traceability export).
#include "UDeDadosParaJSON.h"

#include <QString>
#include <memory>
#include <vector>

// A plain string list of (column name, entry) pairs: insertion order,
// duplicates kept, lookup by text without regard to case, first match wins.
// The list owns its entries.
class TFieldMap {
public:
    void Add(const QString &text, TDeDadosParaJSON *entry);
    int Count() const { return int(items_.size()); }
    QString Strings(int index) const { return items_.at(size_t(index)).first; }
    TDeDadosParaJSON *Objects(int index) const { return items_.at(size_t(index)).second.get(); }
    int IndexOf(const QString &text) const;            // -1 when absent
    TDeDadosParaJSON *Find(const QString &text) const; // nullptr when absent
    void Clear();

private:
    std::vector<std::pair<QString, std::unique_ptr<TDeDadosParaJSON>>> items_;
};

extern TFieldMap *MapaLoteAbate;
extern TFieldMap *MapaNotasFiscais;
extern TFieldMap *MapaCarcaca;
extern TFieldMap *MapaPesagemLote;
extern TFieldMap *MapaPesagem;
extern TFieldMap *MapaCarcacaLote;
extern TFieldMap *MapaNotasFornecedor;
extern TFieldMap *MapaLadoCarcaca;

// Builds the eight maps in order (no-op when built); the library's load
// routine calls it first.
void CriarMapeamentos();
// Releases every entry and every map; no-op when not built.
void LiberarMapeamentos();

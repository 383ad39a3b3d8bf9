// The eight ECOTRACE field maps: sizes, order, exact entries, the lookup
// rules and their release.
#include "UMapeamentoDadosParaJSON.h"

#include <QtTest>

// The eight maps are globals. CriarMapeamentos builds them and LiberarMapeamentos frees them and
// sets them to null. Slots run in declaration order, so release runs after the other tests; init
// rebuilds the maps before each test.
class TestFieldMaps : public QObject {
    Q_OBJECT
private slots:
    // Called while the maps already exist, it leaves them as they are; counts checks this.
    void init() { CriarMapeamentos(); }
    // Runs after release has already freed everything, so this is a further release on null
    // pointers.
    void cleanupTestCase() { LiberarMapeamentos(); }

    void counts()
    {
        const QList<TFieldMap *> maps{MapaLoteAbate, MapaNotasFiscais, MapaCarcaca,         MapaPesagemLote,
                                      MapaPesagem,   MapaCarcacaLote,  MapaNotasFornecedor, MapaLadoCarcaca};
        QList<int> sizes;
        int total = 0;
        for (TFieldMap *m : maps) {
            QVERIFY(m);
            sizes << m->Count();
            total += m->Count();
        }
        // The sizes in the order of the list above; the total is 36+3+23+5+4+4+8+4 = 87.
        QCOMPARE(sizes, QList<int>({36, 3, 23, 5, 4, 4, 8, 4}));
        QCOMPARE(total, 87);
        // A second build must not append entries: the count stays 36, not 72.
        CriarMapeamentos(); // built once
        QCOMPARE(MapaLoteAbate->Count(), 36);
    }

    void entries_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("type");
        QTest::newRow("LoteAbate first") << "MapaLoteAbate" << 0 << "NUMERO_ORDEM_PRODUCAO"
                                         << "nr_op" << int(tpString);
        // A single-space column key occurs twice in this map, at 6 and at 34, each time with a
        // different API key and type.
        QTest::newRow("LoteAbate blank") << "MapaLoteAbate" << 6 << " "
                                         << "faz_num_lar_lau" << int(tpString);
        QTest::newRow("LoteAbate qtde") << "MapaLoteAbate" << 20 << "QUANTIDADE"
                                        << "qtde" << int(tpInteger);
        QTest::newRow("LoteAbate last blank") << "MapaLoteAbate" << 34 << " "
                                              << "dt_alteracao_escala" << int(tpDate);
        QTest::newRow("LoteAbate last") << "MapaLoteAbate" << 35 << "NUMERO_MONITORAMENTO_TAC"
                                        << "id_monitoramento" << int(tpString);
        QTest::newRow("NotasFiscais") << "MapaNotasFiscais" << 2 << "SERIE"
                                      << "serie" << int(tpString);
        QTest::newRow("Carcaca numeric") << "MapaCarcaca" << 5 << "id_destino_mercado"
                                         << "in_id_destino_mercado" << int(tpNumeric);
        QTest::newRow("Carcaca last") << "MapaCarcaca" << 22 << "cod_barra_ind"
                                      << "in_cod_barra_ind" << int(tpString);
        QTest::newRow("PesagemLote") << "MapaPesagemLote" << 4 << "ID_LOTE_ECOTRACE"
                                     << "in_nr_lote_abate" << int(tpString);
        QTest::newRow("Pesagem") << "MapaPesagem" << 3 << "PESO"
                                 << "in_peso" << int(tpNumeric);
        QTest::newRow("CarcacaLote") << "MapaCarcacaLote" << 0 << "DATA_ABATE"
                                     << "in_dt_abate" << int(tpDate);
        QTest::newRow("NotasFornecedor") << "MapaNotasFornecedor" << 3 << "forn_nfs"
                                         << "v_forn_nfes" << int(tpString);
        QTest::newRow("LadoCarcaca") << "MapaLadoCarcaca" << 3 << "nr_lado"
                                     << "in_nr_lado" << int(tpInteger);
    }
    void entries()
    {
        QFETCH(QString, map);
        QFETCH(int, index);
        QFETCH(QString, column);
        QFETCH(QString, key);
        QFETCH(int, type);
        // The pointers are read when the test runs, after init, so they are the maps built for
        // this test.
        const QHash<QString, TFieldMap *> maps{{QStringLiteral("MapaLoteAbate"), MapaLoteAbate},
                                               {QStringLiteral("MapaNotasFiscais"), MapaNotasFiscais},
                                               {QStringLiteral("MapaCarcaca"), MapaCarcaca},
                                               {QStringLiteral("MapaPesagemLote"), MapaPesagemLote},
                                               {QStringLiteral("MapaPesagem"), MapaPesagem},
                                               {QStringLiteral("MapaCarcacaLote"), MapaCarcacaLote},
                                               {QStringLiteral("MapaNotasFornecedor"), MapaNotasFornecedor},
                                               {QStringLiteral("MapaLadoCarcaca"), MapaLadoCarcaca}};
        TFieldMap *m = maps.value(map);
        // The string stored at an index is the entry's data-set column name, the key that Find and
        // IndexOf search.
        QCOMPARE(m->Strings(index), column);
        TDeDadosParaJSON *e = m->Objects(index);
        QCOMPARE(e->NomeColunaDataSet(), column);
        QCOMPARE(e->NomeColunaAPI(), key);
        QCOMPARE(int(e->TipoDoCampoJSON()), type);
    }

    void lookup()
    {
        // With two " " keys, both Find and IndexOf return the first, at 6, never the one at 34.
        QCOMPARE(MapaLoteAbate->Find(QStringLiteral(" "))->NomeColunaAPI(), QStringLiteral("faz_num_lar_lau"));
        QCOMPARE(MapaLoteAbate->IndexOf(QStringLiteral(" ")), 6);
        QCOMPARE(MapaCarcaca->Find(QStringLiteral("PESO"))->NomeColunaAPI(), QStringLiteral("in_peso"));
        QCOMPARE(MapaLoteAbate->Find(QStringLiteral("sigla"))->NomeColunaAPI(), QStringLiteral("mercado"));
        // The empty string finds nothing, even though " " is a key; "SIGLA " with a trailing space
        // also finds nothing, so keys are not trimmed.
        QVERIFY(MapaLoteAbate->Find(QStringLiteral("")) == nullptr);
        QVERIFY(MapaLoteAbate->Find(QStringLiteral("SIGLA ")) == nullptr);
        // A key of MapaPesagemLote is not found in MapaPesagem: each map is searched on its own,
        // and a miss gives -1.
        QCOMPARE(MapaPesagem->IndexOf(QStringLiteral("ID_LOTE_ECOTRACE")), -1);
    }

    void release()
    {
        // Every global is nulled, and a second call on the nulled maps must not fail.
        LiberarMapeamentos();
        QVERIFY(!MapaLoteAbate && !MapaNotasFiscais && !MapaCarcaca && !MapaPesagemLote && !MapaPesagem
                && !MapaCarcacaLote && !MapaNotasFornecedor && !MapaLadoCarcaca);
        LiberarMapeamentos(); // nothing left to release
    }
};

QTEST_GUILESS_MAIN(TestFieldMaps)
#include "tst_library_fieldmaps.moc"

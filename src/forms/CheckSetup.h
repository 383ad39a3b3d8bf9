#pragma once
// What the report's side gives the preview's check ("Conferência"): how its
// pages print a piece, under which name the check of this run is kept, and
// how its spreadsheet is written; and what that spreadsheet holds.
#include "CheckPieces.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// "Salvar conferência...": the sheets "Conferidas", "Faltando" and "Não
// consta", row by row.
struct CheckSheets {
    struct Row {
        QString room;
        QString lot;
        QString sequence;
        QString band;
        QString kind;
        QString id;
        QDateTime at; // when it was read (invalid: not read)
        QString read; // what was read
        QString note; // why it is listed ("Não consta" only)
    };
    QString title;     // the run checked (line, slaughter date)
    QString room;      // the room checked ("" all)
    QDateTime savedAt; // when the spreadsheet was made
    std::vector<Row> checked, missing, notOnMap;

    static QString checkedSheet() { return QStringLiteral("Conferidas"); }
    static QString missingSheet() { return QStringLiteral("Faltando"); }
    static QString notOnMapSheet() { return QStringLiteral("Não consta"); }
};

struct CheckSetup {
    CheckColumns columns;
    // The record's file name (CheckStore): one per run checked.
    QString recordName;
    // What is checked, in the panel, the record and the spreadsheet.
    QString title;
    // The spreadsheet's file name offered, without folder and extension.
    QString suggestedName;
    // Writes the sheets at path, whole or not at all; throws with a message
    // for the operator.
    std::function<void(const CheckSheets &sheets, const QString &path)> writeSpreadsheet;

    explicit operator bool() const { return !columns.isEmpty() && !recordName.isEmpty(); }
};

#pragma once
// What a report's document says about itself: the PDF's document
// information and its XMP metadata, by which a records office files the
// document and finds it again. Empty texts are left out of the document.
#include <QString>
#include <QStringList>

namespace reportengine {

struct DocumentInfo {
    QString title;        // the report's title; empty: the report's name
    QString subject;      // what the document is about
    QString author;       // who made it
    QStringList keywords; // what to find it by, one term each
    QString creator;      // the program that made its content; empty: left out
    QString language;     // a language tag ("pt-BR"); empty: the report's locale
};

} // namespace reportengine

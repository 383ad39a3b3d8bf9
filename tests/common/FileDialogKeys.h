#pragma once
// Answering Qt's file dialog as an operator does: its folder set (as if
// picked in its list), then the file's name typed over the one proposed
// and Enter pressed.
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

inline void answerFileDialog(QWidget *modal, const QString &path)
{
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    const QFileInfo target(path);
    dialog->setDirectory(target.absolutePath());
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, target.fileName());
    QTest::keyClick(name, Qt::Key_Return);
}

#include "PdfJoin_p.h"

#include "EngineInternal_p.h"
#include "ReportError.h"

#include <QFileDevice>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>
#include <unistd.h>

namespace reportengine::PdfJoin {

namespace {

// The writer's bytes into the Qt file; the first failure is kept and the
// rest dropped.
class FilePipeline : public Pipeline {
public:
    explicit FilePipeline(QFileDevice &file) : Pipeline("joined document", nullptr), file_(file) {}
    void write(unsigned char const *data, size_t length) override
    {
        while (ok_ && length > 0) {
            const qint64 written = file_.write(reinterpret_cast<const char *>(data), qint64(length));
            if (written <= 0) {
                ok_ = false;
                why_ = internal::writeFailure(file_);
                return;
            }
            data += written;
            length -= size_t(written);
        }
    }
    void finish() override
    {
        if (ok_ && !file_.flush()) {
            ok_ = false;
            why_ = internal::failure(file_);
        }
    }
    bool ok() const { return ok_; }
    const QString &why() const { return why_; }

private:
    QFileDevice &file_;
    bool ok_ = true;
    QString why_;
};

// A part, read through a descriptor of its own (which qpdf closes): the
// file may have no name.
std::unique_ptr<QPDF> open(QFileDevice &part)
{
    if (!part.flush())
        throw std::runtime_error(internal::failure(part).toStdString());
    const int fd = ::dup(part.handle());
    FILE *stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!stream) {
        const std::string why = SystemReason::text(errno).toStdString();
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error(why);
    }
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->setAttemptRecovery(false);
    pdf->processFile("part", stream, true);
    return pdf;
}

// Draws end over page, after the page's own content: the page's content is
// wrapped in q ... Q so the end starts from the page's initial graphics
// state, as it would have in one content stream drawn by one painter.
class EndPlacer {
public:
    explicit EndPlacer(QPDF &pdf) : pdf_(pdf) {}
    void place(QPDFPageObjectHelper page, QPDFObjectHandle form)
    {
        QPDFObjectHandle resources = page.getAttribute("/Resources", true);
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            page.getObjectHandle().replaceKey("/Resources", resources);
        }
        if (!resources.hasKey("/XObject") || !resources.getKey("/XObject").isDictionary())
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        int suffix = 0;
        const std::string name = resources.getUniqueResourceName("/Fx", suffix);
        resources.getKey("/XObject").replaceKey(name, form);
        page.addPageContents(save(), true);
        page.addPageContents(restoreAndDraw(name), false);
    }

private:
    QPDFObjectHandle save()
    {
        if (save_.isNull())
            save_ = pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, "q\n"));
        return save_;
    }
    // One stream for every page whose end has the same name.
    QPDFObjectHandle restoreAndDraw(const std::string &name)
    {
        auto found = draws_.find(name);
        if (found == draws_.end())
            found = draws_
                        .emplace(name,
                                 pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, "\nQ\n" + name + " Do\n")))
                        .first;
        return found->second;
    }

    QPDF &pdf_;
    QPDFObjectHandle save_ = QPDFObjectHandle::newNull();
    std::map<std::string, QPDFObjectHandle> draws_;
};

// The ends' forms name the same fonts and graphics states: one resource
// dictionary for all forms whose resources are alike, rather than a copy
// in every form.
class SharedResources {
public:
    explicit SharedResources(QPDF &pdf) : pdf_(pdf) {}
    void share(QPDFObjectHandle form)
    {
        QPDFObjectHandle dictionary = form.getDict();
        QPDFObjectHandle resources = dictionary.getKey("/Resources");
        if (!resources.isDictionary() || resources.isIndirect())
            return;
        const std::string key = resources.unparse();
        auto found = known_.find(key);
        if (found == known_.end())
            found = known_.emplace(key, pdf_.makeIndirectObject(resources)).first;
        dictionary.replaceKey("/Resources", found->second);
    }

private:
    QPDF &pdf_;
    std::map<std::string, QPDFObjectHandle> known_;
};

// Every part holds its own copy of an image its pages show (the logo):
// pages showing the same image share one.
class ImagesOnce {
public:
    void mend(QPDFPageObjectHelper page)
    {
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        if (!resources.isDictionary() || !resources.hasKey("/XObject"))
            return;
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary())
            return;
        for (auto &[name, object] : xobjects.getDictAsMap()) {
            if (!object.isStream() || !object.isIndirect()
                || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
                continue;
            QPDFObjectHandle kept = keep(object);
            if (kept.getObjGen() != object.getObjGen())
                xobjects.replaceKey(name, kept);
        }
    }

private:
    QPDFObjectHandle keep(QPDFObjectHandle image)
    {
        const auto seen = byObject_.find(image.getObjGen());
        if (seen != byObject_.end())
            return seen->second;
        const std::shared_ptr<Buffer> data = image.getRawStreamData();
        std::string key = image.getDict().unparse();
        key.append(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
        const QPDFObjectHandle kept = byContent_.emplace(std::move(key), image).first->second;
        byObject_.emplace(image.getObjGen(), kept);
        return kept;
    }

    std::map<std::string, QPDFObjectHandle> byContent_;
    std::map<QPDFObjGen, QPDFObjectHandle> byObject_;
};

void join(const std::vector<QFileDevice *> &parts, QFileDevice *ends, const std::vector<Page> &pages, QFileDevice &file,
          const QString &target)
{
    std::vector<std::unique_ptr<QPDF>> sources;
    std::vector<std::vector<QPDFPageObjectHelper>> sourcePages;
    for (QFileDevice *part : parts) {
        sources.push_back(open(*part));
        sourcePages.push_back(QPDFPageDocumentHelper(*sources.back()).getAllPages());
    }
    QPDF &document = *sources.front();
    QPDFPageDocumentHelper tree(document);
    for (QPDFPageObjectHelper &page : sourcePages.front())
        tree.removePage(page);
    for (const Page &page : pages)
        tree.addPage(sourcePages.at(size_t(page.part)).at(size_t(page.index)), false);

    // Stream data is copied from the sources as the document is written:
    // they stay open until then.
    std::unique_ptr<QPDF> endsPdf;
    if (ends) {
        endsPdf = open(*ends);
        std::vector<QPDFPageObjectHelper> endPages = QPDFPageDocumentHelper(*endsPdf).getAllPages();
        std::vector<QPDFPageObjectHelper> joined = tree.getAllPages();
        EndPlacer placer(document);
        SharedResources shared(*endsPdf);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].end < 0)
                continue;
            QPDFObjectHandle form = endPages.at(size_t(pages[i].end)).getFormXObjectForPage(false);
            shared.share(form);
            placer.place(joined.at(i), document.copyForeignObject(form));
        }
    }
    ImagesOnce images;
    for (QPDFPageObjectHelper &page : tree.getAllPages())
        images.mend(page);

    FilePipeline out(file);
    QPDFWriter writer(document);
    writer.setOutputPipeline(&out);
    // What PDF/A-1 asks of the file's syntax: no object or cross-reference
    // streams, an end of line before "endstream"; the stored streams as
    // they are.
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.setNewlineBeforeEndstream(true);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.setDeterministicID(true);
    writer.write();
    if (!out.ok())
        throw ReportError(internal::cannotWrite(target, out.why()));
}

} // namespace

void write(const std::vector<QFileDevice *> &parts, QFileDevice *ends, const std::vector<Page> &pages,
           QFileDevice &file, const QString &target)
{
    try {
        join(parts, ends, pages, file, target);
    } catch (const ReportError &) {
        throw;
    } catch (const std::exception &e) {
        throw ReportError(internal::cannotWrite(target, QString::fromLocal8Bit(e.what())));
    }
}

} // namespace reportengine::PdfJoin

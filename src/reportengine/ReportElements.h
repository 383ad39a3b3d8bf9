#pragma once
// The printable elements of a template. Every element sits in a band or in a
// region at a rectangle in millimetres relative to its parent's top-left
// corner. All classes here are plain objects owned by their parent (a Band or
// a Region); report code keeps raw pointers or finds them by name.
//
// Stretching: an element that grows (a word-wrapped text with stretch on, a
// stretching region, a sub-report) pushes down every element of the same
// parent whose top is at or below its original bottom, and makes a growing
// band taller. Elements anchored to the bottom keep their distance to the
// parent's bottom edge; elements with stretchWithParent grow with the parent.
#include "ReportComponent.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace reportengine {

class PipelineSource;
class Group;
class Report;

enum class ElementKind { Label, DataText, Calc, SystemVariable, Shape, Line, Image, Region, SubReport };

class Element : public ReportComponent {
public:
    Element(QString name, const QRectF &rectMm) : ReportComponent(std::move(name)), rect_(rectMm) {}
    virtual ElementKind kind() const = 0;

    QRectF rect() const { return rect_; } // mm, relative to the parent band or region
    void setRect(const QRectF &rectMm) { rect_ = rectMm; }

    // Keep the distance to the parent's bottom edge when the parent grows
    // (e.g. a signature region at the bottom of a growing band).
    bool anchorBottom() const { return anchorBottom_; }
    void setAnchorBottom(bool on) { anchorBottom_ = on; }
    // Grow with the parent: the bottom edge keeps its distance to the
    // parent's bottom edge (frames and vertical lines around growing cells).
    bool stretchWithParent() const { return stretchWithParent_; }
    void setStretchWithParent(bool on) { stretchWithParent_ = on; }

private:
    QRectF rect_;
    bool anchorBottom_ = false;
    bool stretchWithParent_ = false;
};

// Common part of every element that prints text.
class TextElement : public Element {
public:
    TextElement(QString name, const QRectF &rectMm);

    QFont font() const { return font_; }
    void setFont(const QFont &font) { font_ = font; }
    // Shortcut: family "Arial" is mapped to an installed sans font.
    void setFont(const QString &family, double pointSize, bool bold = false);
    QColor color() const { return color_; }
    void setColor(const QColor &color) { color_ = color; }
    // Background; transparent (the default) paints nothing.
    QColor background() const { return background_; }
    void setBackground(const QColor &color) { background_ = color; }
    // Horizontal (Left/Right/HCenter) and vertical (Top/VCenter/Bottom) placement.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

    // Break long text at word boundaries; with charWrap, break anywhere.
    // Explicit line breaks in the text always start a new line. A line that
    // wraps neither way is cut at the element's edge, "…" marking the cut.
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on) { wordWrap_ = on; }
    bool charWrap() const { return charWrap_; }
    void setCharWrap(bool on) { charWrap_ = on; }
    // Grow the element's height to fit all lines (the band grows with it).
    // Without it, the text is clipped to the element's rectangle.
    bool stretch() const { return stretch_; }
    void setStretch(bool on) { stretch_ = on; }
    // A wrapped text prints this many lines at most (0: no limit); the last
    // one it prints then ends with a mark of the cut.
    int maxLines() const { return maxLines_; }
    void setMaxLines(int lines) { maxLines_ = lines; }

    // Display format for numbers and dates (data texts, calcs, system
    // variables). Numbers: sections "pos;neg;zero", '0' digit, '#' optional
    // digit, ',' thousands separator, '.' decimal point, e.g. "#,0;-#,0" or
    // "#,##0.00" (printed with the report locale's separators). Dates:
    // "dd/mm/yyyy hh:nn:ss" (mm after hh or before ss means minutes; nn is
    // always minutes). Empty: numbers plain, dates "dd/mm/yyyy", date-times
    // "dd/mm/yyyy hh:nn:ss".
    QString displayFormat() const { return format_; }
    void setDisplayFormat(const QString &format) { format_ = format; }
    // Print nothing when the value is numerically zero.
    bool blankWhenZero() const { return blankWhenZero_; }
    void setBlankWhenZero(bool on) { blankWhenZero_ = on; }

private:
    QFont font_;
    QColor color_ = Qt::black;
    QColor background_ = Qt::transparent;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    QString format_;
    bool wordWrap_ = false;
    bool charWrap_ = false;
    bool stretch_ = false;
    bool blankWhenZero_ = false;
    int maxLines_ = 0;
};

class Label : public TextElement {
public:
    Label(QString name, const QRectF &rectMm, QString caption = QString())
        : TextElement(std::move(name), rectMm), caption_(std::move(caption))
    {}
    ElementKind kind() const override { return ElementKind::Label; }
    QString caption() const { return caption_; }
    void setCaption(const QString &caption) { caption_ = caption; }

private:
    QString caption_;
};

// The value of a field of the current row. Pipeline nullptr: the pipeline of
// the report that owns the band. DataMemo is the multi-line variant.
class DataText : public TextElement {
public:
    DataText(QString name, const QRectF &rectMm, QString fieldName = QString(), PipelineSource *pipeline = nullptr)
        : TextElement(std::move(name), rectMm), field_(std::move(fieldName)), pipeline_(pipeline)
    {}
    ElementKind kind() const override { return ElementKind::DataText; }
    QString fieldName() const { return field_; }
    void setFieldName(const QString &name) { field_ = name; }
    PipelineSource *pipeline() const { return pipeline_; }
    void setPipeline(PipelineSource *pipeline) { pipeline_ = pipeline; }

private:
    QString field_;
    PipelineSource *pipeline_;
};

// A data text that word-wraps and stretches by default.
class DataMemo : public DataText {
public:
    DataMemo(QString name, const QRectF &rectMm, QString fieldName = QString(), PipelineSource *pipeline = nullptr);
};

enum class CalcKind { Count, Sum, Minimum, Maximum, Average };

// A running aggregate over the detail rows of the report that owns the band.
// It takes the current row's value just before each detail band prints, and
// starts again at the start of the report and, with a reset group, at every
// break of that group. Count counts rows; the others skip null values.
class Calc : public TextElement {
public:
    Calc(QString name, const QRectF &rectMm, CalcKind calcKind, QString fieldName = QString(),
         PipelineSource *pipeline = nullptr)
        : TextElement(std::move(name), rectMm), calcKind_(calcKind), field_(std::move(fieldName)), pipeline_(pipeline)
    {}
    ElementKind kind() const override { return ElementKind::Calc; }
    CalcKind calcKind() const { return calcKind_; }
    QString fieldName() const { return field_; }
    PipelineSource *pipeline() const { return pipeline_; }
    void setPipeline(PipelineSource *pipeline) { pipeline_ = pipeline; }
    Group *resetGroup() const { return resetGroup_; }
    void setResetGroup(Group *group) { resetGroup_ = group; }

    // Current value (for report code): count or aggregate so far.
    double value() const;
    // Used by the engine.
    void reset();
    void accumulate(const QVariant &value);

private:
    CalcKind calcKind_;
    QString field_;
    PipelineSource *pipeline_;
    Group *resetGroup_ = nullptr;
    double sum_ = 0, min_ = 0, max_ = 0;
    long long count_ = 0, valueCount_ = 0;
};

enum class SystemVariableKind {
    PageNumber,    // "3"
    PageCount,     // "5"
    PageNoDesc,    // "Página 3 de 5" (Report::pageNoDescFormat())
    PrintDateTime, // date and time of the print job (format or "dd/mm/yyyy hh:nn:ss")
    PrintDate,     // "dd/mm/yyyy" unless a format is set
    PrintTime,     // "hh:nn:ss" unless a format is set
};

class SystemVariable : public TextElement {
public:
    SystemVariable(QString name, const QRectF &rectMm, SystemVariableKind variable)
        : TextElement(std::move(name), rectMm), variable_(variable)
    {}
    ElementKind kind() const override { return ElementKind::SystemVariable; }
    SystemVariableKind variable() const { return variable_; }
    void setVariable(SystemVariableKind variable) { variable_ = variable; }

private:
    SystemVariableKind variable_;
};

// A box: fill colour (transparent: none) and frame (width 0: none).
class Shape : public Element {
public:
    Shape(QString name, const QRectF &rectMm) : Element(std::move(name), rectMm) {}
    ElementKind kind() const override { return ElementKind::Shape; }
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor &color) { fill_ = color; }
    QColor frameColor() const { return frame_; }
    void setFrameColor(const QColor &color) { frame_ = color; }
    double frameWidthPt() const { return frameWidth_; }
    void setFrameWidthPt(double points) { frameWidth_ = points; }

private:
    QColor fill_ = Qt::white;
    QColor frame_ = Qt::black;
    double frameWidth_ = 0.75;
};

// A line along one edge of its rectangle.
class Line : public Element {
public:
    enum class Position { Top, Bottom, Left, Right };
    Line(QString name, const QRectF &rectMm, Position position = Position::Top)
        : Element(std::move(name), rectMm), position_(position)
    {}
    ElementKind kind() const override { return ElementKind::Line; }
    Position position() const { return position_; }
    void setPosition(Position position) { position_ = position; }
    QColor color() const { return color_; }
    void setColor(const QColor &color) { color_ = color; }
    double widthPt() const { return width_; }
    void setWidthPt(double points) { width_ = points; }

private:
    Position position_;
    QColor color_ = Qt::black;
    double width_ = 0.75;
};

// A picture stretched to its rectangle (aspect ratio not kept unless asked;
// a kept-aspect picture is centred). A null image prints nothing.
class Image : public Element {
public:
    Image(QString name, const QRectF &rectMm) : Element(std::move(name), rectMm) {}
    ElementKind kind() const override { return ElementKind::Image; }
    QImage picture() const { return picture_; }
    void setPicture(const QImage &picture) { picture_ = picture; }
    bool keepAspectRatio() const { return keepAspect_; }
    void setKeepAspectRatio(bool on) { keepAspect_ = on; }

private:
    QImage picture_;
    bool keepAspect_ = false;
};

// Owner of child elements (bands and regions). Children are kept in adding
// order, which is also the painting order.
class ElementContainer {
public:
    virtual ~ElementContainer() = default;
    // Creates an element owned by this container:
    //   auto *l = band->add<Label>("ppLabel1", QRectF(2, 1, 30, 4), "Câmara:");
    template <class T, class... Args>
    T *add(Args &&...args)
    {
        auto element = std::make_unique<T>(std::forward<Args>(args)...);
        T *raw = element.get();
        adopt(std::move(element));
        return raw;
    }
    const std::vector<std::unique_ptr<Element>> &elements() const { return elements_; }

protected:
    void adopt(std::unique_ptr<Element> element);

private:
    std::vector<std::unique_ptr<Element>> elements_;
};

// A group of elements with its own visibility: hiding the region hides all
// its children. Children's rectangles are relative to the region's top-left.
// With stretch on, the region grows with its stretching children. Optional
// frame and fill like a Shape.
class Region : public Element, public ElementContainer {
public:
    Region(QString name, const QRectF &rectMm) : Element(std::move(name), rectMm) {}
    ElementKind kind() const override { return ElementKind::Region; }
    bool stretch() const { return stretch_; }
    void setStretch(bool on) { stretch_ = on; }
    // A region holding a block sub-report may be cut between the child's
    // bands; kept together (the default), it is cut only when it is taller
    // than a column. Other regions never split.
    bool keepTogether() const { return keepTogether_; }
    void setKeepTogether(bool on) { keepTogether_ = on; }
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor &color) { fill_ = color; }
    QColor frameColor() const { return frame_; }
    void setFrameColor(const QColor &color) { frame_ = color; }
    double frameWidthPt() const { return frameWidth_; }
    void setFrameWidthPt(double points) { frameWidth_ = points; }

private:
    bool stretch_ = false;
    bool keepTogether_ = true;
    QColor fill_ = Qt::transparent;
    QColor frame_ = Qt::black;
    double frameWidth_ = 0.0;
};

// A child report printed inside a band.
//
// Block mode (spanPages false, the default): the whole child report is laid
// out at the element's position and the band grows to hold it (e.g. a grid
// of lot numbers eight to a row inside a group header). The band stays on
// one column when a fresh column holds it; a taller band starts on a fresh
// column and is cut between the child's bands, never inside a kept-together
// part that fits in a column, nor after a title or group header, nor before
// a group footer.
//
// Spanning mode (spanPages true): the child flows down the parent's pages
// from the element's top, column after column and page after page, repeating
// its column header at the top of every column; the parent's page header and
// footer frame every page. The band's other elements print once, on the
// page where the band starts. Use it for long child lists inside a detail
// band. Inside a kept-together group a sub-report is always laid out in
// block mode.
//
// The child report's pipeline is restarted (first()) every time the
// sub-report prints.
class SubReport : public Element {
public:
    // The child report is created with the sub-report and named childReportName.
    SubReport(QString name, const QRectF &rectMm, const QString &childReportName = QString());
    ~SubReport() override;
    ElementKind kind() const override { return ElementKind::SubReport; }
    Report *childReport() const { return child_.get(); }
    bool spanPages() const { return spanPages_; }
    void setSpanPages(bool on) { spanPages_ = on; }
    // Block mode: stays on one column when it fits in one; a taller one
    // starts on a fresh column.
    bool keepTogether() const { return keepTogether_; }
    void setKeepTogether(bool on) { keepTogether_ = on; }

private:
    std::unique_ptr<Report> child_;
    bool spanPages_ = false;
    bool keepTogether_ = false;
};

} // namespace reportengine

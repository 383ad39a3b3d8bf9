#include "PdfToUnicode_p.h"

#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace reportengine::PdfToUnicode {

namespace {

struct Token {
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray text;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return isSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}'
           || c == '/' || c == '%';
}

// The map's tokens as PostScript reads them: hexadecimal strings ("<0041>"),
// brackets, names, numbers and operators; literal strings and dictionary
// marks are tokens too, for their extent only.
std::optional<std::vector<Token>> tokenize(const QByteArray &text)
{
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == '%') {
            while (i < n && text[i] != '\n' && text[i] != '\r')
                ++i;
            continue;
        }
        if ((c == '<' || c == '>') && i + 1 < n && text[i + 1] == c) {
            i += 2;
        } else if (c == '<') {
            const qsizetype close = text.indexOf('>', i);
            if (close < 0)
                return std::nullopt;
            i = close + 1;
        } else if (c == '(') {
            int depth = 0;
            for (; i < n; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0)
                    break;
            }
            if (i >= n)
                return std::nullopt;
            ++i;
        } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == '>' || c == ')') {
            ++i;
        } else {
            ++i; // a name's slash, or the first character of a word
            while (i < n && !isDelimiter(text[i]))
                ++i;
        }
        tokens.push_back({start, i, text.mid(start, i - start)});
    }
    return tokens;
}

// The bytes of a hexadecimal string token; nullopt for any other token.
std::optional<QByteArray> hexBytes(const Token &token)
{
    if (token.text.size() < 2 || token.text.front() != '<' || token.text.back() != '>' || token.text.startsWith("<<"))
        return std::nullopt;
    QByteArray digits;
    for (const char c : token.text.mid(1, token.text.size() - 2))
        if (!isSpace(c)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            digits += c;
        }
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(digits);
}

uint codeOf(const QByteArray &bytes)
{
    uint code = 0;
    for (const char b : bytes)
        code = code << 8 | uint(static_cast<unsigned char>(b));
    return code;
}

// The mappings of a map's bfchar and bfrange sections, code by code.
class Mappings {
public:
    // Reads the section whose operator is tokens[at]; returns the index after
    // its end operator, or nullopt when it is not one this can read.
    std::optional<size_t> readSection(const std::vector<Token> &tokens, size_t at)
    {
        const bool ranges = tokens[at].text == "beginbfrange";
        const QByteArray end = ranges ? "endbfrange" : "endbfchar";
        size_t i = at + 1;
        while (i < tokens.size() && tokens[i].text != end) {
            const auto low = source(tokens, i++);
            if (!low)
                return std::nullopt;
            uint high = *low;
            if (ranges) {
                const auto last = source(tokens, i++);
                if (!last || *last < *low)
                    return std::nullopt;
                high = *last;
            }
            if (i >= tokens.size())
                return std::nullopt;
            if (ranges && tokens[i].text == "[") {
                ++i;
                for (uint code = *low; code <= high; ++code) {
                    const auto value = i < tokens.size() ? hexBytes(tokens[i++]) : std::nullopt;
                    if (!value)
                        return std::nullopt;
                    values_[code] = *value;
                }
                if (i >= tokens.size() || tokens[i++].text != "]")
                    return std::nullopt;
            } else {
                const auto value = hexBytes(tokens[i++]);
                // Consecutive codes read as consecutive values: the last byte counts up.
                if (!value || uint(static_cast<unsigned char>(value->back())) + (high - *low) > 0xff)
                    return std::nullopt;
                for (uint code = *low; code <= high; ++code) {
                    QByteArray v = *value;
                    v.back() = char(static_cast<unsigned char>(v.back()) + (code - *low));
                    values_[code] = v;
                }
            }
        }
        if (i >= tokens.size())
            return std::nullopt;
        return i + 1;
    }

    // Reads the tab as the space; false when no code read as the tab.
    bool spaceForTab()
    {
        bool changed = false;
        for (auto &[code, value] : values_)
            if (value == QByteArray("\0\t", 2)) {
                value = QByteArray("\0 ", 2);
                changed = true;
            }
        return changed;
    }

    // The mappings as bfchar sections of at most 100 entries each, as the
    // PDF reference allows.
    QByteArray sections() const
    {
        QByteArray text;
        auto it = values_.begin();
        while (it != values_.end()) {
            QByteArray entries;
            int count = 0;
            for (; it != values_.end() && count < 100; ++it, ++count)
                entries += '<'
                           + QByteArray::number(it->first, 16).toUpper().rightJustified(qsizetype(codeBytes_) * 2, '0')
                           + "> <" + it->second.toHex().toUpper() + ">\n";
            text += QByteArray::number(count) + " beginbfchar\n" + entries + "endbfchar\n";
        }
        return text;
    }

private:
    std::optional<uint> source(const std::vector<Token> &tokens, size_t i)
    {
        const auto bytes = i < tokens.size() ? hexBytes(tokens[i]) : std::nullopt;
        if (!bytes || bytes->size() > 4 || (codeBytes_ != 0 && bytes->size() != codeBytes_))
            return std::nullopt;
        codeBytes_ = int(bytes->size());
        return codeOf(*bytes);
    }

    std::map<uint, QByteArray> values_;
    int codeBytes_ = 0;
};

} // namespace

QByteArray mended(const QByteArray &cmap)
{
    const auto tokens = tokenize(cmap);
    if (!tokens)
        return {};
    const auto startsSection = [&](size_t i) {
        return i + 1 < tokens->size()
               && ((*tokens)[i + 1].text == "beginbfchar" || (*tokens)[i + 1].text == "beginbfrange");
    };
    Mappings mappings;
    qsizetype first = -1; // where the first section starts (at its count)
    qsizetype last = -1;  // where the last one ends
    bool over = false;    // something else came after a section
    for (size_t i = 0; i < tokens->size();) {
        if (!startsSection(i)) {
            over = over || last >= 0;
            ++i;
            continue;
        }
        // The sections are written again as one run: nothing may stand between them.
        if (over)
            return {};
        if (first < 0)
            first = (*tokens)[i].start;
        const auto next = mappings.readSection(*tokens, i + 1);
        if (!next)
            return {};
        last = (*tokens)[*next - 1].end;
        i = *next;
    }
    if (first < 0 || !mappings.spaceForTab())
        return {};
    return cmap.left(first) + mappings.sections() + cmap.mid(last);
}

} // namespace reportengine::PdfToUnicode

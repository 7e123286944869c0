// Language text files: writing the lines of a version's texts and laying a file over them.
#include "langfile.h"

#include <cctype>
#include <cstdio>

namespace {

bool IsDigit(char c)
{
    return std::isdigit((unsigned char)c) != 0;
}

// "#", two digits, "#" at the start of the line.
bool ParseFormatLine(const std::string& line, int& format)
{
    if (line.size() < 4 || line[0] != '#' || !IsDigit(line[1]) || !IsDigit(line[2]) || line[3] != '#')
        return false;
    format = (line[1] - '0') * 10 + (line[2] - '0');
    return true;
}

// "*", four digits, "*" at the start of the line; anything behind it is ignored.
bool ParseItemLine(const std::string& line, int& group, int& index)
{
    if (line.size() < 6 || line[0] != '*' || line[5] != '*')
        return false;
    for (int k = 1; k <= 4; ++k)
        if (!IsDigit(line[k]))
            return false;
    group = (line[1] - '0') * 10 + (line[2] - '0');
    index = (line[3] - '0') * 10 + (line[4] - '0');
    return true;
}

// Splits the contents into lines at LF, dropping the CR of a CR LF pair. A last line without a
// line end still counts.
std::vector<std::string> SplitLines(const std::string& contents)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        size_t next = end == std::string::npos ? contents.size() : end + 1;
        if (end == std::string::npos)
            end = contents.size();
        else if (end > start && contents[end - 1] == '\r')
            --end;
        lines.push_back(contents.substr(start, end - start));
        start = next;
    }
    return lines;
}

// The text being read and its lines so far.
struct CurrentText {
    std::string* text = nullptr;
    std::vector<std::string> lines;

    void Finish()
    {
        if (!text)
            return;
        // Blank lines right after the marker and at the end belong to the layout of the file.
        size_t first = 0;
        while (first < lines.size() && lines[first].empty())
            ++first;
        lines.erase(lines.begin(), lines.begin() + (std::ptrdiff_t)first);
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        text->clear();
        for (size_t k = 0; k < lines.size(); ++k) {
            if (k)
                *text += '\n';
            *text += lines[k];
        }
        text = nullptr;
        lines.clear();
    }
};

}  // namespace

void RemapTextPosition(int format, int& group, int& index)
{
    if (format < 1 || format > 3)
        return;
    if (format <= 2 && group >= 2)
        ++group;
    if (format == 1 && index >= 1 && group != kMessageGroup && group != kButtonGroup &&
        group != kUninstallerGroup)
        ++index;
    if (group == kMessageGroup && index >= 32)
        ++index;
}

std::vector<std::string> FormatLanguageTextLines(const TextGroupList& texts)
{
    std::vector<std::string> lines;
    char item[32];
    std::snprintf(item, sizeof item, "#%2.2d#", kLanguageFileFormat);
    lines.push_back(item);
    for (size_t g = 0; g < texts.size(); ++g) {
        for (size_t i = 0; i < texts[g].size(); ++i) {
            std::snprintf(item, sizeof item, "*%2.2d%2.2d*", (int)g, (int)i);
            lines.push_back(item);
            const std::string& text = texts[g][i];
            if (!text.empty()) {
                size_t start = 0;
                for (;;) {
                    size_t end = text.find('\n', start);
                    if (end == std::string::npos) {
                        lines.push_back(text.substr(start));
                        break;
                    }
                    lines.push_back(text.substr(start, end - start));
                    start = end + 1;
                }
            }
            lines.push_back(std::string());
        }
    }
    return lines;
}

void ApplyLanguageText(const std::string& contents, TextGroupList& texts)
{
    int format = 0;
    bool haveFormat = false;
    CurrentText current;
    for (const std::string& line : SplitLines(contents)) {
        int group, index;
        if (!haveFormat && ParseFormatLine(line, format)) {
            haveFormat = true;
            continue;
        }
        if (ParseItemLine(line, group, index)) {
            if (!haveFormat) {
                format = 1;
                haveFormat = true;
            }
            current.Finish();
            RemapTextPosition(format, group, index);
            if (group < (int)texts.size() && index < (int)texts[group].size()) {
                std::string& target = texts[group][index];
                // A text that is empty cannot be set from a file.
                if (!target.empty()) {
                    target.clear();
                    current.text = &target;
                }
            }
            continue;
        }
        if (current.text)
            current.lines.push_back(line);
    }
    current.Finish();
}

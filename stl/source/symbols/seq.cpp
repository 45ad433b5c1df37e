// Symbol tables as assignment lists (.seq): one symbol a line, its fields
// separated by tabs: [=] address, symbol, comment.

#include "source/symbols/symfile.h"

#include "text/sourcetext.h"

namespace softplc::symfile {

// The line may start with a tab or with "=" and a tab before the address;
// the data type follows from the address.
void readSeq(const std::vector<std::string_view>& lines, Reader& r) {
    std::vector<std::string_view> f;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int no = static_cast<int>(i) + 1;
        const std::string_view t = trimSpace(lines[i]);
        if (t.empty() || t.front() == ';' || t.front() == '#')
            continue;
        f.clear();
        std::string_view rest = lines[i];
        for (size_t tab = rest.find('\t');; tab = rest.find('\t')) {
            f.push_back(trimSpace(rest.substr(0, tab)));
            if (tab == std::string_view::npos)
                break;
            rest = rest.substr(tab + 1);
        }
        if (!f.empty() && (f.front().empty() || f.front() == "="))
            f.erase(f.begin());
        if (f.size() < 2 || f[0].empty() || f[1].empty())
            throw Failed{no, "expected address<TAB>symbol[<TAB>comment]"};
        std::string comment;
        for (size_t k = 2; k < f.size(); ++k)
            comment += (k > 2 ? " " : "") + std::string(f[k]);
        r.add(no, f[1], f[0], {}, comment);
    }
}

} // namespace softplc::symfile

#include "panels.h"

namespace global {

namespace {
PlcLinkOps* g_link = nullptr;
}

void SetLink(PlcLinkOps* link) {
    g_link = link;
}
PlcLinkOps* Link() {
    return g_link;
}
void WriteInputs() {
    if (g_link)
        g_link->WriteInputs();
}

} // namespace global

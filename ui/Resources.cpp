#include "ui/Resources.h"

#include <QtGlobal>

// Resources of a static library are registered by hand, outside any namespace.
void loadScoutrixResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(scoutrix);
        return true;
    }();
    Q_UNUSED(loaded)
}

#include "zurendersettings.h"

#include "zusingleton.h"

const ZuRenderSettings* ZuRenderSettings::instance()
{
    return ZuSingleton<ZuRenderSettings>::instance();
}

/*
 * Call this before the first queued signal that carries a camInfo is delivered.
 */
#include "record/camInfo.h"

void registerCamInfoMetaType()
{
    qRegisterMetaType<camInfo>("camInfo");
}

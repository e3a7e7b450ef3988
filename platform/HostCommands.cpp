#include "platform/HostCommands.h"

#include "platform/SystemHostCommands.h"

namespace {
IHostCommands* g_override = nullptr;
}

IHostCommands& hostCommands()
{
    static SystemHostCommands system;
    return g_override ? *g_override : system;
}

void setHostCommandsForTesting(IHostCommands* commands)
{
    g_override = commands;
}

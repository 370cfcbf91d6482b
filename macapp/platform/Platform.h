#pragma once

#include "platform/Application.h"
#include "platform/ChildProcess.h"
#include "platform/FileSystem.h"
#include "platform/HttpSession.h"
#include "platform/MainQueue.h"
#include "platform/System.h"
#include "platform/UserDefaults.h"

namespace hearthmill::platform {

// Every service the shell's logic uses; main wires the real backend in, tests the doubles.
struct Platform {
    Application& application;
    MainQueue& mainQueue;
    System& system;
    ProcessLauncher& processes;
    HttpSession& http;
    FileSystem& files;
    UserDefaults& defaults;
};

}  // namespace hearthmill::platform

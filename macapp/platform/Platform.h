/*
 * Bundles references to the platform interfaces so they can be passed on as one value. It owns
 * none of them: each bound object must outlive the struct and its copies, which reach the same
 * services.
 */
#pragma once

#include "platform/Application.h"
#include "platform/ArtisanProgram.h"
#include "platform/ChildProcess.h"
#include "platform/FileSystem.h"
#include "platform/FolderContents.h"
#include "platform/FolderWatcher.h"
#include "platform/HttpSession.h"
#include "platform/MainQueue.h"
#include "platform/NetworkMonitor.h"
#include "platform/NotificationCenter.h"
#include "platform/PrintSystem.h"
#include "platform/System.h"
#include "platform/UserDefaults.h"

namespace hearthmill::platform {

// Every service the shell's logic uses; main wires the real backend in, tests the doubles.
struct Platform {
    // Reference members must all be bound at initialization and cannot be rebound, so the struct
    // is copyable but not assignable.
    Application& application;
    MainQueue& mainQueue;
    System& system;
    ProcessLauncher& processes;
    HttpSession& http;
    FileSystem& files;
    UserDefaults& defaults;
    FolderWatching& folderWatching;
    FolderContents& folderContents;
    ArtisanProgram& artisan;
    PrintSystem& printSystem;
    NotificationCenter& notifications;
    NetworkMonitor& network;
};

}  // namespace hearthmill::platform

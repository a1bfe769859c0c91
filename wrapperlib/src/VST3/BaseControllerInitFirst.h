#pragma once
// The controller's first base: the GUI framework exists from the first controller of the
// process to the destruction of the last one; the editor's shared look-and-feel and image cache
// from the first initialised controller to the last one's terminate.

namespace Orvessa::WrapperLib {

class BaseControllerInitFirst
{
public:
    BaseControllerInitFirst();
    ~BaseControllerInitFirst();
    BaseControllerInitFirst(const BaseControllerInitFirst&) = delete;
    BaseControllerInitFirst& operator=(const BaseControllerInitFirst&) = delete;

    // Controllers alive in the process; changed on the message thread only.
    static int GetUserCount();

    // Called by initialize: the first registered controller brings the editor's look-and-feel.
    static void RegisterGuiUser(const void* controller);
    // Called once at the end of terminate: the last registered controller takes the shared
    // look-and-feel and image cache with it. One that never registered counts as the last only
    // when no other is registered.
    static void ShutdownJuceGui(const void* controller);
    static int GetRegisteredGuiUserCount();
    static bool IsRegisteredGuiUser(const void* controller);
    // Makes the editor's look-and-feel the framework's default. It waits for the first editor:
    // the framework's desktop opens the window system, which a scan must never need.
    static void InstallDefaultLookAndFeel();
};

} // namespace Orvessa::WrapperLib

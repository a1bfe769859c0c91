#pragma once
// The controller's first base: the GUI framework exists from the first controller of the
// process to the destruction of the last one.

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
};

} // namespace Orvessa::WrapperLib

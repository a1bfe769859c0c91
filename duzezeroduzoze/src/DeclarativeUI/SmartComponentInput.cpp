// How a component answers the mouse, the keyboard and focus: its own signals, a line in the
// event log, then its listeners.

#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <vector>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

constexpr std::string_view kEventCategory = "gui_event";

SmartComponent::UrlOpener& Opener()
{
    static SmartComponent::UrlOpener opener = [](const std::string& url) {
        juce::URL(juce::String(url)).launchInDefaultBrowser();
    };
    return opener;
}

// A description names the url, so only web addresses may leave the editor: a file, a program
// or any other scheme is refused.
bool IsWebAddress(const std::string& url)
{
    const juce::String text = juce::String(url).trimStart();
    return text.startsWithIgnoreCase("http://") || text.startsWithIgnoreCase("https://");
}

} // namespace

void SmartComponent::SetUrlOpener(UrlOpener opener)
{
    Opener() = std::move(opener);
}

void SmartComponent::SetUrl(const std::string& url)
{
    mUrl = url;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

template <typename F>
void SmartComponent::ForEachListener(F&& call)
{
    // A listener may remove itself, another one or the component from inside its call.
    const std::vector<ISmartComponentListener*> listeners(mListeners.begin(), mListeners.end());
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (ISmartComponentListener* listener : listeners)
    {
        if (self == nullptr)
            return;
        if (mListeners.count(listener) != 0)
            call(*listener);
    }
}

template <typename F>
bool SmartComponent::AnyListener(F&& ask)
{
    bool any = false;
    ForEachListener([&](ISmartComponentListener& listener) { any = ask(listener) || any; });
    return any;
}

void SmartComponent::LogMouseEvent(const char* event, const juce::MouseEvent& e) const
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(kEventCategory, CLog::kInfo))
        return;
    const std::string name = getName().toStdString();
    std::string parent;
    if (const juce::Component* p = getParentComponent())
        parent = " Parent " + p->getName().toStdString() + " (w:" + std::to_string(p->getWidth())
                 + ",h:" + std::to_string(p->getHeight()) + ")";
    log->LogMessage(kEventCategory, CLog::kInfo, event, " Component ", name, " (x:", e.x, ",y:", e.y, ")(w:", getWidth(),
                    ",h:", getHeight(), ")", parent, " on component ", name);
}

void SmartComponent::mouseDown(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void(const std::string&)>("MouseDown", getName().toStdString());
    Emit<void()>("MouseDownVoid");
    Emit<void(int)>("MouseClick", 1);
    if (self == nullptr)
        return;
    LogMouseEvent("Down", e);
    if (IsBlocked())
        return;
    if (!mUrl.empty())
    {
        if (IsWebAddress(mUrl))
            Opener()(mUrl);
        else
            CLog::GetInstance()->LogMessage("gui", CLog::kWarning, "Component ", getName(), ": url '", mUrl,
                                            "' is not an http or https address and is not opened");
    }
    if (mClickOnMouseDown)
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentClicked(this, e); });
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseDown(this, e); });
}

void SmartComponent::mouseUp(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void()>("MouseUpVoid");
    Emit<void(int)>("MouseClick", 0);
    if (self == nullptr)
        return;
    LogMouseEvent("Up", e);
    if (IsBlocked())
        return;
    if (!mClickOnMouseDown)
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentClicked(this, e); });
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseUp(this, e); });
}

void SmartComponent::mouseMove(const juce::MouseEvent& e)
{
    LogMouseEvent("Move", e);
    if (!IsBlocked())
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseMove(this, e); });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& e)
{
    LogMouseEvent("Drag", e);
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (!IsBlocked())
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseDrag(this, e); });
    if (self != nullptr)
        Emit<void(int)>("ComponentDraggedY", e.y);
}

void SmartComponent::mouseEnter(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void(int)>("MouseHover", 1);
    if (self == nullptr)
        return;
    LogMouseEvent("Enter", e);
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseEnter(this, e); });
}

void SmartComponent::mouseExit(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void(int)>("MouseHover", 0);
    if (self == nullptr)
        return;
    LogMouseEvent("Exit", e);
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMouseExit(this, e); });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void()>("MouseDoubleClickVoid");
    if (self == nullptr)
        return;
    LogMouseEvent("Double Click", e);
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentDoubleClicked(this, e); });
}

bool SmartComponent::keyPressed(const juce::KeyPress& key)
{
    if (mAccessibilityLayer != nullptr && HandleAccessibilityKey(key))
        return true;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        if (!mReturnKeyClicks)
        {
            ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentReturnKey(this); });
            return false;
        }
        const juce::Component::SafePointer<SmartComponent> self(this);
        const juce::MouseEvent m = MakeSimulatedMouseEvent();
        mouseDown(m);
        if (self == nullptr)
            return true;
        SetHover(true);
        mouseUp(m);
        if (self != nullptr)
            SetHover(false);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const bool up = code == juce::KeyPress::upKey;
        return AnyListener([&](ISmartComponentListener& l) { return l.onSmartComponentArrowKey(this, up); });
    }
    if (code == juce::KeyPress::escapeKey)
        return AnyListener([&](ISmartComponentListener& l) { return l.onSmartComponentEscapeKey(this); });
    return false;
}

void SmartComponent::focusGained(FocusChangeType)
{
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentFocusGained(this); });
}

void SmartComponent::focusLost(FocusChangeType)
{
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentFocusLost(this); });
}

void SmartComponent::enablementChanged()
{
    Emit<void(int)>("EnablementChanged", isEnabled() ? 1 : 0);
    RepaintPaintedArea();
}

void SmartComponent::SetHover(bool hovered, const juce::MouseEvent* e)
{
    mHovered = hovered;
    if (mRepaintsOnMouseActivity)
        RepaintPaintedArea();
    if (e == nullptr)
        return;
    if (hovered)
        mouseEnter(*e);
    else
        mouseExit(*e);
}

juce::MouseEvent SmartComponent::MakeSimulatedMouseEvent()
{
    const juce::Point<float> origin;
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), origin, juce::ModifierKeys(), 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, nullptr, nullptr, juce::Time(), origin, juce::Time(), 0, false);
}

void SmartComponent::SetAccessibilityTexts(const std::string& title, const std::string& description,
                                           const std::string& help, bool notify)
{
    setTitle(juce::String(title));
    setDescription(juce::String(description));
    setHelpText(juce::String(help));
    if (notify)
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
}

void SmartComponent::SetMouseCursorPosition(const juce::MouseEvent& e, juce::Point<int> p, bool pIsGiven)
{
    e.source.enableUnboundedMouseMovement(false, false);
    // The cursor is placed in logical coordinates here: there is nothing to detach or attach.
    juce::Point<int> target = p;
    if (!pIsGiven)
    {
        const juce::Component* from = e.eventComponent != nullptr ? e.eventComponent : this;
        target = from->localPointToGlobal(e.mouseDownPosition).roundToInt();
    }
    juce::Desktop::setMousePosition(target);
}

std::unique_ptr<juce::AccessibilityHandler> SmartComponent::createAccessibilityHandler()
{
    return std::make_unique<SmartComponentAH>(*this, juce::AccessibilityRole::unspecified);
}

SmartComponent::SmartComponentAH::SmartComponentAH(juce::Component& c, juce::AccessibilityRole role)
    : juce::AccessibilityHandler(c, role,
                                 juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                                        [this] { Press(); })),
      component(c)
{
}

void SmartComponent::SmartComponentAH::Press()
{
    component.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI

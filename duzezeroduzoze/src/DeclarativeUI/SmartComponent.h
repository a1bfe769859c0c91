#pragma once
// The base of every editor component: a JUCE component that is also its own normal-state
// drawable (with hover and disabled looks inheriting from it), a registry of named signals and
// slots made on demand, the owner of its named children, and a source of events for listeners.

#include "duzezeroduzoze/src/DeclarativeUI/IRegisterSignalSlotListener.h"
#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponent.h"
#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponentListener.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/DeclarativeUI/SignalStore.h"
#include "duzezeroduzoze/src/DeclarativeUI/Signals.h"
#include "duzezeroduzoze/src/graphics/ComponentFXStack.h"
#include "duzezeroduzoze/src/graphics/ODrawable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {
class AccessibilityLayer;
class BaseLookAndFeel;
}

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class SmartComponent : public juce::Component,
                       public ODrawable,
                       public IDrawable::RepaintHandler,
                       public Slots,
                       public Signals,
                       public ISmartComponent,
                       public IImageAttributeTable
{
public:
    // One owned child with where it sat when added: relative to this component's size, and in
    // unscaled pixels.
    struct ChildEntry
    {
        std::string name;
        std::unique_ptr<SmartComponent> child;
        double relativeX = 0, relativeY = 0, relativeW = 0, relativeH = 0;
        double baseX = 0, baseY = 0, baseW = 0, baseH = 0;
    };

    static constexpr int32_t kPopupPositionUnset = INT32_MAX;
    static constexpr juce::uint32 kNoColour = 0x00FFFFFF;
    // Layout modes: how the parent places this component.
    static constexpr int32_t kLayoutNone = 0;
    static constexpr int32_t kLayoutResizing = 1;
    static constexpr int32_t kLayoutScale = 2;
    static constexpr int32_t kLayoutDesktopScale = 3;
    // The image attributes every component has; "NO_IMAGE" stored under one means no image.
    static constexpr const char* kBgImage = "bg-image";
    static constexpr const char* kBgImageHover = "bg-image-hover";
    static constexpr const char* kDisableBgImage = "disable-bg-image";
    static constexpr const char* kNoImage = "NO_IMAGE";

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;

    // Listeners, called in the order of their addresses; not owned.
    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    const std::set<ISmartComponentListener*>& GetListeners() const { return mListeners; }

    // The parameter binding that answers for names the component does not offer; not owned.
    void SetSignalSlotListener(IRegisterSignalSlotListener* listener) { mSignalSlotListener = listener; }
    IRegisterSignalSlotListener* GetSignalSlotListener() const { return mSignalSlotListener; }

    // Owned children. A child added here must already be a JUCE child of this component.
    virtual void AddChild(std::unique_ptr<SmartComponent> child);
    // The first child of that name, handed to the caller; it stays a JUCE child.
    virtual std::unique_ptr<SmartComponent> RemoveChild(const std::string& name);
    // Forgets the child without deleting it: the caller owns it from now on.
    virtual void ReleaseChild(SmartComponent* child);
    virtual void DeleteChild(SmartComponent* child);
    virtual void DeleteAllChildren();
    // Like RemoveChild, also taking the child out of the JUCE tree; `recursive` searches as FindChild.
    std::unique_ptr<SmartComponent> DetachChild(const std::string& name, bool recursive, int counter = 0);
    // The first owned child of that name; with `recursive`, depth-first through the owned
    // children. Logged when nothing is found at the top of a search.
    SmartComponent* FindChild(const std::string& name, bool recursive, int counter = 0);
    // FindChild, throwing `message` (or a default text) when the child is missing.
    SmartComponent* GetRequiredChild(const std::string& name, bool recursive, const std::string& message = {});
    const std::vector<ChildEntry>& GetChildEntries() const { return mChildren; }
    const std::string& GetLastAddedChildName() const { return mLastAddedChildName; }

    // Visibility: listeners may veto a change, the signals follow the request regardless.
    void setVisible(bool shouldBeVisible) override;
    virtual void Show() { setVisible(true); }
    virtual void Hide() { setVisible(false); }
    virtual void ShowIfPositive(int value);
    virtual void HideIfPositive(int value);
    virtual void OnShowingChanged(bool showing);
    bool IsVisibleRequested() const { return mVisibleRequested; }

    virtual bool GetShouldSaveBounds() const { return mShouldSaveBounds; }
    virtual void SetShouldSaveBounds(bool save) { mShouldSaveBounds = save; }
    std::pair<int32_t, int32_t> GetPopupPosition() const { return mPopupPosition; }

    // The class's attribute table: the drawable's, its "hover-" and "disable-" variants and the
    // component's own entries. Subclasses build theirs from it.
    const AttributesMap& GetAttributesMap() const override;

    // IImageAttributeTable
    std::string GetImageAttributeValue(std::string_view attribute) const override;
    // Empty: false, nothing stored; "NO_IMAGE": stored; else stored when the image manager finds it.
    bool SetImageAttribute(const std::string& attribute, const std::string& image, bool flag) override;

    // The bounds the component paints in, in its parent's coordinates: its bounds or its
    // extended painting bounds, together with what its effects draw.
    virtual juce::Rectangle<int> GetPaintBounds() const;
    // Repaints the paint bounds, through the parent where they reach beyond the component.
    virtual void RepaintPaintedArea();

    virtual void SetSize(int width, int height) { setBounds(getX(), getY(), width, height); }
    virtual void SetWidth(int width) { SetSize(width, getHeight()); }
    virtual void SetHeight(int height) { SetSize(getWidth(), height); }

    // Places every owned child by its layout mode: relative to this size, by this component's
    // UI scale, or by half the desktop scale; then the drawables, the rotation, the menu font,
    // and "HeightChanged"/"WidthChanged".
    virtual void LayoutChildren();
    virtual void LayoutChildrenRecursive();
    virtual void UpdateDrawableBounds();
    virtual void UpdateLayout() {}
    // The editor's zoom as this component's render context holds it (1 without one).
    virtual float GetScale() const { return GetScaleFactor(); }
    virtual juce::Rectangle<int> GetScaledBounds() const;
    // The height left below this component on its display: the display's user area less its y.
    virtual int GetMaxHeightOnScreen() const;
    // The size of the image stored under the image attribute `name`; false without one.
    bool GetImageSize(const std::string& name, int& width, int& height) const;
    // Gives the component the size of the image stored under `name` where its own is not above 0.
    virtual void SetSizeFromImage(const std::string& name);
    void resized() override;
    void moved() override;

    // Turns the component by `degrees` about its centre (0: no transform).
    void SetRotation(float degrees);
    void FitWidthToText();
    void FitHeightToText(const std::string& text, int extra);
    // Rewrites this component's entry in its owning parent after it moved or resized itself.
    void UpdateChildEntryGeometry();
    // Opened in the browser on a click; the cursor becomes the pointing hand.
    virtual void SetUrl(const std::string& url);
    // What opens a component's url; only http and https addresses ever reach it. Tests replace it.
    using UrlOpener = std::function<void(const std::string&)>;
    static void SetUrlOpener(UrlOpener opener);

    // Mouse, keyboard and focus: signals first, then an event log line, then the listeners
    // (which a blocked component, disabled and not reacting when disabled, mostly skips).
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    // Return clicks (or goes to the listeners), the arrows and Escape ask the listeners.
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    // Whether Tab and a click give this component the keys; off by default, so a click on a
    // plain component leaves the keyboard focus where it was.
    void SetTakesKeyboardFocus(bool takes);
    // A component on the screen starts the guard that keeps the host's focus through such clicks.
    void parentHierarchyChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Forces the hover look; with an event, also tells the component the mouse entered or left.
    void SetHover(bool hovered, const juce::MouseEvent* e = nullptr);
    virtual void SetReturnKeyClicks(bool clicks) { mReturnKeyClicks = clicks; }
    void SetClickOnMouseDown(bool onDown) { mClickOnMouseDown = onDown; }
    void SetReactToMouseWhenDisabled(bool react) { mReactToMouseWhenDisabled = react; }
    virtual void SetAccessibilityTexts(const std::string& title, const std::string& description,
                                       const std::string& help, bool notify);
    // Puts the cursor back where a drag began (`p` when given, in screen pixels) once a drag
    // editor lets it go.
    void SetMouseCursorPosition(const juce::MouseEvent& e, juce::Point<int> p, bool pIsGiven);

    // What assistive tools see of a component: its texts, and a press that acts as Return.
    class SmartComponentAH : public juce::AccessibilityHandler
    {
    public:
        SmartComponentAH(juce::Component& component, juce::AccessibilityRole role);
        juce::String getTitle() const override { return component.getTitle(); }
        juce::String getDescription() const override { return component.getDescription(); }
        juce::String getHelp() const override { return component.getHelpText(); }
        virtual void Press();

    protected:
        juce::Component& component;
    };
    // JUCE's switch, mirrored because JUCE offers no getter.
    void SetRepaintsOnMouseActivity(bool repaint);
    bool GetRepaintsOnMouseActivity() const { return mRepaintsOnMouseActivity; }
    int GetLayoutMode() const { return mLayoutMode; }

    // The normal drawable's text; a change emits "TextChanged" and "TextChangedVoid", fits the
    // component to it when asked, and repaints.
    void SetText(std::string_view text) override;
    // Opacity 0..1 (clamped), optionally passed on to every owned child.
    void SetAlpha(bool includeChildren, float alpha);
    // Resolves `value` through the image manager and stores it under the image attribute `name`;
    // false, leaving the attribute as it was, when it cannot be resolved.
    bool SetImagePath(const std::string& name, const std::string& value);
    // Called by the "UpdateOnColorChanged" slot; subclasses that cache colours refresh them here.
    virtual void UpdateOnColorChanged() {}
    void enablementChanged() override;

    // The drawable of the current state: disabled, else hovered, else normal.
    virtual ODrawable* GetCurrentDrawable();
    ODrawable& GetHoverDrawable() { return mHoverDrawable; }
    ODrawable& GetDisableDrawable() { return mDisableDrawable; }
    virtual DrawableShape GetCurrentShape() const;
    virtual DrawableShape GetCurrentInnerShape() const;
    // The component or one of its ancestors is disabled.
    bool IsDisabled() const { return !isEnabled(); }

    // IDrawable::RepaintHandler
    void RepaintDrawable(IDrawable& changed) override;

    // ISmartComponent
    juce::Component& GetComponent() override { return *this; }
    float GetScaleFactor() const override { return ODrawable::GetScaleFactor(); }
    DrawableShape GetDropShadowShape() const override { return GetCurrentShape(); }
    DrawableShape GetInnerShadowShape() const override { return GetCurrentInnerShape(); }
    bool IsHovered() const override;
    std::unique_ptr<ComponentFXStack>& GetFXStack() override { return mEffects; }

    // ODrawable's shape queries answer for the current state.
    DrawableShape GetShapePath() const override { return GetCurrentShape(); }
    DrawableShape HitTestShape() const override { return GetCurrentInnerShape(); }

    // ---- Painting, images and OpenGL ----------------------------------------------------------
    // Message thread: the drawables, the state's background image and the effects; children are
    // painted by JUCE between the two.
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    virtual void PaintComponent(juce::Graphics& g);
    // The disabled overlay over the normal outline; subclasses call it from their painting.
    virtual void PaintStateOverlay(juce::Graphics& g);
    virtual void PaintHighlight(juce::Graphics& g);
    virtual void PrepareForPaint() {}
    std::string GetCurrentBackgroundImageName() const;
    virtual bool IsDrawnFromFrozenImage() const { return mFrozen || mAncestorFrozen; }
    // The outline the children are clipped to, when clip-children is set.
    virtual std::optional<juce::Path> GetChildClipPath() const;
    // Renders the frozen image of every frozen component that asked for one, down the tree.
    virtual void RefreshFrozenImages();
    // Freezing asks for a new frozen image at the next RefreshFrozenImages.
    void SetFrozen(bool frozen);
    void SetOverrideImage(const juce::Image& image) { SetOverrideImage(image, false); }
    // `clearCache` matters to components that keep the images they showed.
    virtual void SetOverrideImage(const juce::Image& image, bool clearCache);
    // The component as on screen, its OpenGL content included when it owns the render context;
    // null without a display under it.
    juce::Image RenderToImage();
    juce::Image GetImageAttribute(const std::string& name) const;
    bool GetStripFrameSize(const std::string& name, int frame, int& width, int& height) const;
    juce::Image GetStripFrameImage(const std::string& name, int frame) const;
    std::string GetBackgroundImagePath() const;
    void SetHighlight(bool on) { mHighlight = on; }
    void SetContrastOutline(bool on) { mContrastOutline = on; }
    void SetExcludedRegion(const juce::Rectangle<float>& fractions) { mExcludedRegion = fractions; }
    void SetNoise(bool on, float alpha) { mNoise = on; mNoiseAlpha = alpha; }
    void SetClipChildren(bool clip, bool insideBorders) { mClipChildren = clip; mClipInsideBorders = insideBorders; }
    void SetOpenGLOverlayColour(juce::Colour colour) { mOpenGLOverlayColour = colour; }

    // Render thread, with the root view's OpenGL context current: this component's OpenGL pass
    // and its children's; `origin` is its top-left corner on the surface, top-down.
    virtual void RenderOpenGL(juce::Point<int> origin);
    virtual void RenderOpenGLWithinParentContext() {}
    bool IsOpenGLRendered() const { return mOpenGLRendered; }
    bool IsOpenGLRenderedRecursive() const;
    // The component or a visible positioned child draws through OpenGL.
    virtual bool HitTestChildren() const;
    void AttachToParentRenderContext();
    void SetRenderContext(OrvessaContext* context);
    virtual void MarkOpenGLDirty();
    virtual void OpenGLContextCreated();
    virtual void OpenGLContextClosing();
    void TriggerOpenGLRepaint();

    // ---- Initialisation from the description element, and the drawables it configures
    // A new drawable of the kind of `source` (an image, a composite or a line) with its
    // properties; null for null. Any other kind throws CException.
    static std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* source);
    // The main drawable over the whole component, read from the element without a prefix.
    void ConfigureMainDrawable(const XmlNode* element, const XmlNode* style, SShared& shared);
    // The hover and the disabled drawables, each only when an attribute of its prefix exists;
    // a configured hover look makes the component repaint on mouse activity.
    void ConfigureStateDrawables(const XmlNode* element, const XmlNode* style, SShared& shared);
    // The drawables of the element's first "graphics" child, appended in document order, with
    // "PW" and "PH" the component's size and the sibling placement constants removed.
    void ReadExtraDrawables(const XmlNode* element, SShared& shared);
    const std::vector<std::unique_ptr<IDrawable>>& GetExtraDrawables() const { return mExtraDrawables; }
    // Reads every attribute all components share from the component's element (and its
    // predefined style), once the component has a parent, then calls AfterInitFromNode.
    // Faults throw CException; what was written before a fault stays.
    void InitFromNode(const XmlNode* element, SShared& shared);
    // Whether the first component read in this process was built under host kind 2.
    static bool IsBuiltUnderHostKind2();
    const juce::Rectangle<float>& GetExcludedRegion() const { return mExcludedRegion; }
    const juce::Rectangle<double>& GetExtendedPaintingBounds() const { return mExtendedPaintingBounds; }
    juce::Component* GetTooltipContainer() const { return mTooltipContainer; }
    const std::string& GetTooltip() const { return mTooltip; }

protected:
    // The attributes of a component kind of its own, read last.
    virtual void AfterInitFromNode(const XmlNode* /*element*/, const XmlNode* /*style*/, SShared& /*shared*/) {}

    int32_t mTooltipOffsetX = 1, mTooltipOffsetXLeft = 1, mTooltipOffsetY = 1;
    bool mTooltipOnLeft = false;
    // Not owned: a component registered earlier in the description.
    juce::Component* mTooltipContainer = nullptr;

private:
    void ReadPaintingArea(const XmlNode* element, const XmlNode* style, SShared& shared);
    void ReadTextFitting(const XmlNode* element, const XmlNode* style, SShared& shared);
    void ReadLookAndFeelAndEffects(const XmlNode* element, const XmlNode* style, SShared& shared);

protected:
    // The built-in signal of that name, then the parameter binding's.
    bool RegisterSignalImpl(const std::string& name) override;
    // The parameter binding's slots, then the attribute-setting slots.
    bool RegisterSlotImpl(const std::string& name) override;

    // The signal `name` when something asked for it; emits nothing otherwise.
    template <typename Sig, typename... Args>
    void Emit(std::string_view name, Args&&... args)
    {
        if (auto* signal = mSignalStore.Find<Sig>(name))
            (*signal)(std::forward<Args>(args)...);
    }

    const ODrawable& CurrentDrawable() const;

    // Drawing flags and colours.
    bool mHighlight = false;
    bool mContrastOutline = false;
    // Flex item.
    int32_t mAlignSelf = 0;
    int32_t mFlexOrder = 0;
    int32_t mFlex = -1;
    int32_t mMinWidth = 0, mMaxWidth = -1, mMinHeight = 0, mMaxHeight = -1;
    int32_t mFlexMarginLeft = -1, mFlexMarginRight = -1, mFlexMarginTop = -1, mFlexMarginBottom = -1;
    bool mForceScaleResize = true;
    // Not owned; set by the accessibility layer.
    AccessibilityLayer* mAccessibilityLayer = nullptr;
    std::unique_ptr<ComponentFXStack> mEffects;
    // Fractions of the width and height.
    juce::Rectangle<float> mExcludedRegion;
    juce::Rectangle<double> mExtendedPaintingBounds;
    juce::Rectangle<int> mInitialBounds;
    // Read by the render thread too.
    std::atomic<bool> mFrozen { false };
    bool mRefreshRequested = false;
    std::atomic<bool> mAncestorFrozen { false };
    juce::Image mFrozenImage;
    juce::Image mOverrideImage;
    ODrawable mHoverDrawable;
    ODrawable mDisableDrawable;
    juce::Colour mDisabledOverlayColour { 0xD4555555 };
    juce::Colour mOpenGLOverlayColour { kNoColour };
    std::string mUrl;
    std::string mTooltip;
    bool mRepaintsOnMouseActivity = false;
    bool mNoise = false;
    float mNoiseAlpha = 1.0f;
    float mRotate = 0.0f;
    bool mCheckBounds = true;
    bool mShouldSaveBounds = true;
    bool mOpenGLRendered = false;
    bool mHovered = false;
    bool mVisibleRequested = true;
    bool mReactToMouseWhenDisabled = false;
    bool mHitTestByBounds = false;
    float mAlphaHitTestThreshold = 64.0f / 255.0f;
    bool mBgImageCorners = false;
    float mBgImageMarginX = 0.0f, mBgImageMarginY = 0.0f;
    bool mClipChildren = false, mClipInsideBorders = false;
    bool mFitHeightToText = false, mFitWidthToText = false;
    int32_t mPaddingForFitToText = 0;
    std::pair<int32_t, int32_t> mPopupPosition { kPopupPositionUnset, kPopupPositionUnset };
    int32_t mTooltipDelayMs = 350;
    bool mTooltipOnlyParamName = false;
    // Image attribute name → resolved path, or "NO_IMAGE".
    std::unordered_map<std::string, std::string> mImageAttributes;
    std::unique_ptr<BaseLookAndFeel> mOwnLookAndFeel;
    std::vector<std::unique_ptr<IDrawable>> mExtraDrawables;
    bool mReturnKeyClicks = true;
    bool mClickOnMouseDown = false;
    // 0 not placed, 1 relative, 2 by the parent's scale, 3 by the desktop scale.
    int32_t mLayoutMode = kLayoutResizing;

private:
    // The slots every component offers, tried before the parameter binding's.
    bool RegisterBuiltInSlot(const std::string& name);
    // Registers `name` to call `apply` with the colour its text parses to.
    void RegisterColourSlot(const std::string& name, std::function<void(juce::Colour)> apply);
    // The made-up event of the "Simulate…" slots and of Return: at (0, 0), no modifiers,
    // pressure or clicks.
    juce::MouseEvent MakeSimulatedMouseEvent();
    // A child's offset or size as a fraction of the parent's, in single precision.
    static double Fraction(float value, float extent);
    // Rewrites this component's entry in the nearest owning ancestor from `bounds`; the
    // fit operations store their own width or height there.
    void UpdateEntryIn(const juce::Rectangle<int>& bounds);
    // Disabled, here or above, and not reacting to the mouse when disabled.
    bool IsBlocked() const { return !isEnabled() && !mReactToMouseWhenDisabled; }
    // The "gui_event" line of a mouse handler, built only when that category is on.
    void LogMouseEvent(const char* event, const juce::MouseEvent& e) const;
    // Calls `call` on every listener, in address order.
    template <typename F>
    void ForEachListener(F&& call);
    // The OR of every listener's answer; every listener is asked.
    template <typename F>
    bool AnyListener(F&& ask);

    std::set<ISmartComponentListener*> mListeners;
    IRegisterSignalSlotListener* mSignalSlotListener = nullptr;
    std::vector<ChildEntry> mChildren;
    std::string mLastAddedChildName;
    SignalStore mSignalStore;

    // Focus through the accessibility layers, placement from the description, group hooks.
public:
    AccessibilityLayer* GetAccessibilityLayer() const { return mAccessibilityLayer; }
    // Only the layers call this, when they take the component in or let it go.
    void SetAccessibilityLayer(AccessibilityLayer* layer) { mAccessibilityLayer = layer; }
    // The component after `component` (before it backward) in its layers that can take the
    // keyboard focus: showing, enabled or inside a disabled parent while reacting when disabled,
    // accessible and not ignored, wanting the focus and not itself disabled. Null when the
    // layers run out.
    static SmartComponent* FindNextAccessibleComponent(SmartComponent* component, bool forward);

    // Placement from a description element (`style` is its predefined style, or null). Each step
    // throws `CException` on a fault; PlaceFromNode runs them all in order.
    struct SPlacement
    {
        double x = -1, y = -1, w = -1, h = -1;
    };
    // "PW", "PH" from the parent; "PXB", "PXE", "PXC", "PYB", "PYE", "PYC" from the child it
    // added last.
    void SetPlacementConstants(SShared& shared) const;
    // The flex-item record, read only when the parent is a flex container.
    void ReadFlexItem(const XmlNode* element, const XmlNode* style, SShared& shared);
    // Position and size from the element, the previous sibling and the background image;
    // sets "FILL" on the way. Nothing is applied yet.
    SPlacement ComputePlacement(const XmlNode* element, const XmlNode* style, SShared& shared) const;
    // The layout mode from "is-resizing", "using-desktop-scale" and "using-scale".
    void ReadScalingMode(const XmlNode* element, const XmlNode* style, SShared& shared);
    // The bounds checks (when the context and the component ask for them), then the bounds, the
    // initial bounds record, "THIS_W" and "THIS_H".
    void ApplyPlacement(const SPlacement& placement, SShared& shared);
    // The steps above, with "check-bounds" and "should-save-bounds" read before the layout mode.
    void PlaceFromNode(const XmlNode* element, const XmlNode* style, SShared& shared);
    // Whether this component lays its children out as flex items; the flex container says yes.
    virtual bool IsFlexContainer() const { return false; }
    // Run on every component once the whole editor is built.
    virtual void InitAfterAllGUILoaded(SShared&) {}
    const juce::Rectangle<int>& GetInitialBounds() const { return mInitialBounds; }
    bool GetCheckBounds() const { return mCheckBounds; }

protected:
    // A signal of a subclass's own table, made when asked for and owned like the built-in ones.
    template <size_t N>
    bool CreateOwnSignal(const std::array<ComponentNames::NamedKind, N>& table, const std::string& name)
    {
        return mSignalStore.CreateFromTable(*this, table, name);
    }

private:
    // Tab and the shortcut keys, for a component in a layer; false when the key is not theirs.
    bool HandleAccessibilityKey(const juce::KeyPress& key);
    static bool CanTakeKeyboardFocus(SmartComponent& candidate);
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI

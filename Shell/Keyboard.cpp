/*
 * Runs the on-screen keyboard and the text input above it for the engine. SetKeyboardParams picks
 * a single-line field or a multiline view and fills it, Show brings up the system keyboard, and
 * the keyboard's notifications then position and reveal the input. Done, Cancel and lost focus
 * record a status and schedule a delayed hide, which a new Show cancels. Edits pass through a
 * filter for length and emoji before they reach the text. One instance serves the process, and the
 * wish to hide the input is kept outside it so that it can be set before the keyboard exists.
 */
#include "Shell/Keyboard.h"

#include <algorithm>
#include <vector>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/SystemKeyboard.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/ShellPreparation.h"
#include "Shell/VeltoAppController.h"

namespace
{
constexpr const char* kKeyboardFile = "Keyboard";
// Seconds between HideUI and the real hide. A Show within that time cancels it, so changing from
// one input to the next does not make the keyboard drop and rise again.
constexpr double kHideDelay = 0.05;
constexpr double kToolbarHeight = 40.0;
// The Done and Cancel buttons and the toolbar's margins beside the field.
constexpr double kToolbarButtonsWidth = 174.0;

// Kept for the life of the process (never destroyed at exit, when the
// platform objects it would release may be gone).
ios::Ref<KeyboardDelegate>& KeyboardInstance()
{
    static ios::Ref<KeyboardDelegate>* instance = new ios::Ref<KeyboardDelegate>();
    return *instance;
}

// A view set by tests in place of the engine's own; null means that KeyboardMainView asks the
// shell.
ios::View*& KeyboardTestMainView()
{
    static ios::View* view = nullptr;
    return view;
}

// The shell-wide hide-input flag the engine asked for, applied by the next
// UpdateInputHidden.
struct HideInputRequest
{
    // Stays as set after pending is cleared, because SetKeyboardParams reads it again for each new
    // input.
    bool hide = false;
    bool pending = false;
};
HideInputRequest& KeyboardHideInputRequest()
{
    static HideInputRequest request;
    return request;
}

// The smallest rectangle holding both. A keyboard at (0, 300, 400, 200) and a toolbar at (0, 260,
// 400, 40) give (0, 260, 400, 240).
ios::Rect UnionOfRects(const ios::Rect& a, const ios::Rect& b)
{
    const double minX = std::min(a.MinX(), b.MinX());
    const double minY = std::min(a.MinY(), b.MinY());
    return {minX, minY, std::max(a.MaxX(), b.MaxX()) - minX, std::max(a.MaxY(), b.MaxY()) - minY};
}

// A frame of the system keyboard, from screen coordinates into the view's.
ios::Rect KeyboardFrameInView(const ios::Rect& frame, const ios::View* view)
{
    if (view == nullptr)
        return frame;
    // Only the origin is converted; the size is taken over unchanged. Without a view the screen
    // frame is returned as it is.
    const ios::Point origin = view->ConvertPointFrom(frame.origin, nullptr);
    return {origin.x, origin.y, frame.size.width, frame.size.height};
}

// Tests one UTF-16 unit against inclusive ranges, where a single character has the same value at
// both ends. Characters that need a surrogate pair cannot match here and are checked by
// ContainsKeyboardEmoji.
bool IsEmojiSymbolUnit(char16_t unit)
{
    static const char16_t kRanges[][2] = {
        {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139}, {0x2194, 0x2199},
        {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x25AA, 0x25AB},
        {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615},
        {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620}, {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F},
        {0x2638, 0x263A}, {0x2648, 0x2653}, {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B},
        {0x267F, 0x267F}, {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
        {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D4},
        {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705}, {0x2708, 0x270D},
        {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728},
        {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757},
        {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
    };
    for (const auto& range : kRanges)
        if (unit >= range[0] && unit <= range[1])
            return true;
    return false;
}

// The longest start of the text, at most that many units long, that ends on
// a composed-character boundary.
std::u16string ComposedPrefix(const std::u16string& text, size_t maxUnits)
{
    size_t end = 0;
    for (const ios::TextRange& piece : ios::ComposedCharacterRanges(text))
    {
        // Stops at the first piece that does not fit. For the letter a followed by an emoji of two
        // units and a limit of 2, the pieces end at 1 and 3, so only the letter is returned.
        if (piece.location + piece.length > maxUnits)
            break;
        end = piece.location + piece.length;
    }
    return text.substr(0, end);
}
} // namespace

// Looks at the first two units of each composed character. Empty text has no pieces and gives
// false.
bool ContainsKeyboardEmoji(const std::u16string& text)
{
    for (const ios::TextRange& piece : ios::ComposedCharacterRanges(text))
    {
        const char16_t first = text[piece.location];
        const char16_t second = piece.length > 1 ? text[piece.location + 1] : u'\0';
        // Both halves must be present before they are joined, so a lone surrogate is not taken for
        // a code point.
        if ((first & 0xFC00) == 0xD800 && (second & 0xFC00) == 0xDC00)
        {
            // For the units D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
            // falls within the refused range.
            const char32_t codePoint = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (static_cast<char32_t>(second) - 0xDC00);
            if (codePoint >= 0x1D000 && codePoint <= 0x1F9FF)
                return true;
        }
        // 0x20E3 is the combining keycap, which turns the plain character before it into a key
        // symbol.
        if (second == 0x20E3 || IsEmojiSymbolUnit(first))
            return true;
    }
    return false;
}

// Height of the multiline input. A screen of exactly 300 dpi still gets the taller 100.
double KeyboardEditViewHeight(float dpi)
{
    return dpi > 300.0f ? 75.0 : 100.0;
}

ios::View* KeyboardMainView()
{
    if (ios::View* view = KeyboardTestMainView())
        return view;
    return ShellEngineView();
}

void SetKeyboardMainViewForTests(ios::View* view)
{
    KeyboardTestMainView() = view;
}

// Creates the instance up front. It must come before any use of Instance, which creates one on
// demand; a late call is reported and the existing keyboard is kept.
void KeyboardDelegate::Initialize()
{
    if (KeyboardInstance())
    {
        ios::AssertionHandler::Fail("+[KeyboardDelegate Initialize]", kKeyboardFile, 157, "[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    KeyboardInstance() = ios::MakeRef<KeyboardDelegate>();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (!KeyboardInstance())
        KeyboardInstance() = ios::MakeRef<KeyboardDelegate>();
    return KeyboardInstance().Get();
}

// Unlike Instance, this does not create the keyboard, so it suits callers that merely want to
// know.
bool KeyboardDelegate::Exists()
{
    return static_cast<bool>(KeyboardInstance());
}

// While the device rotates the system may hide and show the keyboard. The flag makes
// SystemHideKeyboard ignore that, so the input stays active; it is set only if a keyboard is up.
void KeyboardDelegate::StartReorientation()
{
    if (KeyboardDelegate* keyboard = KeyboardInstance().Get(); keyboard != nullptr && keyboard->m_Active)
        keyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (KeyboardDelegate* keyboard = KeyboardInstance().Get())
        keyboard->m_Rotating = false;
}

void KeyboardDelegate::DestroyForTests()
{
    // Holds the object while the shared slot is emptied, so that the clean-up below still has
    // something to work on.
    ios::Ref<KeyboardDelegate> keyboard = KeyboardInstance();
    KeyboardInstance() = nullptr;
    KeyboardHideInputRequest() = HideInputRequest();
    if (!keyboard)
        return;
    // Pending hides hold a reference to the keyboard, so they are dropped for it to be freed.
    // Observers go before the inputs resign, or the end of editing would call TextInputDone and
    // schedule a new hide.
    ios::RunLoop::Main().CancelPerforms(keyboard.Get());
    ios::NotificationCenter::Default().RemoveObserver(keyboard.Get());
    for (ios::TextInputView* input : {static_cast<ios::TextInputView*>(keyboard->m_TextField.Get()), static_cast<ios::TextInputView*>(keyboard->m_TextView.Get())})
        input->ResignFirstResponder();
    keyboard->m_FieldToolbar->RemoveFromSuperview();
    keyboard->m_TextView->RemoveFromSuperview();
    keyboard->m_TextField->SetDelegate(nullptr);
    keyboard->m_TextView->SetDelegate(nullptr);
}

KeyboardDelegate::KeyboardDelegate()
{
    // The slot is filled only after construction returns, so a first instance finds it empty here
    // and a second one is reported.
    if (KeyboardInstance())
        ios::AssertionHandler::Fail("-[KeyboardDelegate init]", kKeyboardFile, 201, "You can have only one instance of KeyboardDelegate");

    m_TextView = ios::MakeRef<ios::TextView>(ios::Rect(0, 840, 480, 30));
    m_TextView->SetFontSize(18.0);
    m_TextView->SetHidden(true);
    m_TextView->SetDelegate(this);

    m_TextField = ios::MakeRef<ios::TextField>(ios::Rect(0, 0, 120, 30));
    m_TextField->SetBorderStyle(ios::kTextBorderRoundedRect);
    m_TextField->SetFontSize(20.0);
    m_TextField->SetClearButtonMode(ios::kTextFieldViewWhileEditing);
    m_TextField->SetDelegate(this);

    m_WidthConstraint = ios::MakeRef<ios::LayoutConstraint>(m_TextField.Get(), ios::kLayoutAttributeWidth, 1.0, m_TextField->Frame().size.width);
    m_TextField->AddConstraint(m_WidthConstraint);

    // The two toolbars serve different inputs: the plain one sits on the keyboard as the multiline
    // view's accessory, while the other contains the text field and is itself the view placed
    // above the keyboard.
    m_ViewToolbar = CreateToolbarWithView(nullptr);
    m_FieldToolbar = CreateToolbarWithView(m_TextField.Get());

    ios::NotificationCenter& center = ios::NotificationCenter::Default();
    center.AddObserver(this, ios::kKeyboardWillShowNotification, nullptr, [this](const ios::Notification& n) { KeyboardWillShow(n); });
    center.AddObserver(this, ios::kKeyboardDidShowNotification, nullptr, [this](const ios::Notification& n) { KeyboardDidShow(n); });
    center.AddObserver(this, ios::kKeyboardWillHideNotification, nullptr, [this](const ios::Notification& n) { KeyboardWillHide(n); });
    center.AddObserver(this, ios::kKeyboardDidChangeFrameNotification, nullptr, [this](const ios::Notification& n) { KeyboardDidChangeFrame(n); });
    // No sender is named, so the end of editing in any text field arrives here. TextInputDone
    // changes the status only while it is Editing, so an earlier cancel is not overwritten.
    center.AddObserver(this, ios::kTextFieldTextDidEndEditingNotification, nullptr, [this](const ios::Notification&) { TextInputDone(); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // The observers capture a bare this pointer, so they must be gone before the object is.
    ios::NotificationCenter::Default().RemoveObserver(this);
    ios::RunLoop::Main().CancelPerforms(this);
}

// Builds a bar with Done and Cancel, preceded by the given view if there is one. The button
// actions capture this without owning it.
ios::Ref<ios::Toolbar> KeyboardDelegate::CreateToolbarWithView(ios::View* view)
{
    ios::Ref<ios::Toolbar> toolbar = ios::MakeRef<ios::Toolbar>(ios::Rect(0, 840, 320, 40));
    VeltoSetTouchViewMode(toolbar.Get(), 0);
    toolbar->SetHidden(false);
    std::vector<ios::Ref<ios::BarButtonItem>> items;
    if (view != nullptr)
        items.push_back(ios::BarButtonItem::WithCustomView(ios::Ref<ios::View>(view)));
    items.push_back(ios::BarButtonItem::WithSystemItem(ios::kBarButtonSystemItemDone, [this](ios::BarButtonItem&) { TextInputDone(); }));
    items.push_back(ios::BarButtonItem::WithSystemItem(ios::kBarButtonSystemItemCancel, [this](ios::BarButtonItem&) { TextInputCancel(); }));
    toolbar->SetItems(std::move(items));
    return toolbar;
}

// Follows m_Multiline alone, so before the first SetKeyboardParams it already returns one of the
// two inputs and not null.
ios::TextInputView* KeyboardDelegate::ActiveInput() const
{
    return m_Multiline ? static_cast<ios::TextInputView*>(m_TextView.Get()) : static_cast<ios::TextInputView*>(m_TextField.Get());
}

// Prepares the input for a new request without showing it; Show must follow. An input already on
// screen is reused if its traits match, and taken down at once if they differ.
void KeyboardDelegate::SetKeyboardParams(const KeyboardShowParam& param)
{
    // Cancelling a pending hide releases the reference that hide holds, which could be the last
    // one, so the object holds itself for the length of the call.
    ios::Ref<KeyboardDelegate> keepAlive(this);
    if (m_EditView && !m_EditView->IsHidden())
    {
        ios::RunLoop::Main().CancelPerforms(this);
        const KeyboardShowParam& cached = m_CachedKeyboardParam;
        // These five settings shape the keyboard itself. If one has changed, the old input is
        // dismissed now and not after the delay, so that the next Show starts afresh.
        if (param.multiline != cached.multiline || param.secure != cached.secure || param.keyboardType != cached.keyboardType ||
            param.autocorrectionType != cached.autocorrectionType || param.appearance != cached.appearance)
            HideUIDelayed();
    }
    m_CachedKeyboardParam = param;
    // The strings belong to the caller and may be gone after this call, so their pointers are not
    // kept; the text is copied into m_InitialText below.
    m_CachedKeyboardParam.text = nullptr;
    m_CachedKeyboardParam.placeholder = nullptr;
    // This merely schedules the hide. The Show that normally follows cancels it, and without one
    // the old keyboard goes away.
    if (m_Active)
        Hide();

    m_InitialText = param.text != nullptr ? param.text : "";
    m_CharacterLimit = param.characterLimit;
    m_Multiline = param.multiline;
    m_KeyboardType = param.keyboardType;
    const bool noCapitals = param.keyboardType == ios::kKeyboardTypeURL || param.keyboardType == ios::kKeyboardTypeEmailAddress ||
                            param.keyboardType == ios::kKeyboardTypeWebSearch;
    const int64_t capitalization = noCapitals ? 0 : 2;

    ios::TextInputView* input = ActiveInput();
    input->SetText(m_InitialText);
    SetTextInputTraits(*input, param, capitalization);
    // Puts the caret at the end: a range of length 0 located after the last UTF-16 unit.
    input->SetSelectedRange({input->Text16().size(), 0});
    if (!m_Multiline)
        m_TextField->SetPlaceholder(param.placeholder != nullptr ? param.placeholder : "");

    // The input view is what takes the typing and the edit view is what gets placed and hidden.
    // For multiline text both are the text view; for a single line the edit view is the toolbar
    // around the field.
    m_InputView = input;
    m_EditView = m_Multiline ? ios::Ref<ios::View>(m_TextView) : ios::Ref<ios::View>(m_FieldToolbar);
    // Reads m_KeyboardType, so it has to come after that is assigned.
    ShouldHideInput(KeyboardHideInputRequest().hide);
    m_Status = kKeyboardStatusEditing;
    m_Active = true;
}

void KeyboardDelegate::SetTextInputTraits(ios::TextInputView& input, const KeyboardShowParam& param, int64_t capitalization)
{
    // Starts from the input's present traits so that those not set here, such as the return key
    // chosen by UpdateInputHidden, are kept.
    ios::TextInputTraits traits = input.Traits();
    traits.keyboardType = param.keyboardType;
    traits.autocorrectionType = param.autocorrectionType;
    traits.keyboardAppearance = param.appearance;
    traits.autocapitalizationType = capitalization;
    traits.secureTextEntry = param.secure;
    input.SetTraits(traits);
}

void KeyboardDelegate::Show()
{
    ShowUI();
}

void KeyboardDelegate::Hide()
{
    HideUI();
}

// Cancels any pending hide, then opens the keyboard unless this input already has it. Without an
// earlier SetKeyboardParams there is no view and nothing is shown.
void KeyboardDelegate::ShowUI()
{
    ios::Ref<KeyboardDelegate> keepAlive(this);
    ios::RunLoop::Main().CancelPerforms(this);
    if (!m_InputView || !m_EditView)
        return;
    if (!m_InputView->IsFirstResponder())
    {
        // The view has to be in the window before it can become first responder, but its place is
        // not known yet. It is therefore added hidden, and PositionInput reveals it once the
        // keyboard has announced its frame.
        m_EditView->SetHidden(true);
        if (ios::View* main = KeyboardMainView())
            main->AddSubview(m_EditView);
        m_InputView->BecomeFirstResponder();
    }
    // Makes a keyboard that is already up take over changed traits.
    m_InputView->ReloadInputViews();
}

void KeyboardDelegate::HideUI()
{
    // Drops an earlier request first, so at most one hide is pending and the delay counts from the
    // last call.
    ios::RunLoop::Main().CancelPerforms(this);
    ios::Ref<KeyboardDelegate> self(this);
    // The closure owns a reference, so the keyboard stays alive until the delayed call has run or
    // is cancelled.
    ios::RunLoop::Main().PerformAfterDelay(this, [self] { self->HideUIDelayed(); }, kHideDelay);
}

void KeyboardDelegate::HideUIDelayed()
{
    // Resigning sends an end-of-editing notice that comes back into this object, so it is held
    // until the function ends.
    ios::Ref<KeyboardDelegate> keepAlive(this);
    if (m_InputView)
        m_InputView->ResignFirstResponder();
    if (m_EditView)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
}

// Brings the state in line when the system takes the keyboard away. The area becomes empty, so
// QueryArea no longer reports covered space.
void KeyboardDelegate::SystemHideKeyboard()
{
    if (m_Rotating)
        return;
    m_Active = m_EditView && m_EditView->IsFirstResponder();
    if (m_EditView)
        m_EditView->SetHidden(true);
    m_Area = ios::Rect();
}

// Decides whether the input may be hidden for the current keyboard type. Types not listed keep it
// visible even on request; the number and phone pads of iOS, for example, have no return key to
// finish with.
void KeyboardDelegate::ShouldHideInput(bool hide)
{
    if (!hide)
    {
        m_InputHidden = false;
        return;
    }
    switch (m_KeyboardType)
    {
    case ios::kKeyboardTypeDefault:
    case ios::kKeyboardTypeASCIICapable:
    case ios::kKeyboardTypeNumbersAndPunctuation:
    case ios::kKeyboardTypeURL:
    case ios::kKeyboardTypeEmailAddress:
    case ios::kKeyboardTypeTwitter:
    case ios::kKeyboardTypeWebSearch:
        m_InputHidden = true;
        break;
    default:
        m_InputHidden = false;
        break;
    }
}

void KeyboardDelegate::UpdateInputHidden()
{
    HideInputRequest& request = KeyboardHideInputRequest();
    // A request is taken over once. Later calls reuse m_InputHidden until the engine asks again or
    // a new input is set up.
    if (request.pending)
    {
        ShouldHideInput(request.hide);
        request.pending = false;
    }
    ios::TextInputTraits traits = m_TextField->Traits();
    // With the field hidden its toolbar and Done button are hidden too, so the return key is
    // labelled Done to show how to finish.
    traits.returnKeyType = m_InputHidden ? ios::kReturnKeyDone : ios::kReturnKeyDefault;
    m_TextField->SetTraits(traits);
    if (m_EditView)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView)
        m_InputView->SetHidden(m_InputHidden);
}

// Places the input so that its lower edge meets y, the top of the keyboard, and records the
// covered area. In a view 800 high with a keyboard of 300, y is 500 and the single-line toolbar
// lies from 460 to 500.
void KeyboardDelegate::PositionInput(const ios::Rect& keyboard, double x, double y)
{
    ios::View* main = KeyboardMainView();
    const ios::EdgeInsets insets = osAtLeast110() && main != nullptr ? main->SafeAreaInsets() : ios::EdgeInsets();
    const double width = keyboard.size.width - insets.left - insets.right;
    if (m_EditView && m_Multiline)
    {
        const double height = KeyboardEditViewHeight(GetScreenDpi());
        m_EditView->SetFrame({insets.left, y - height, width, height});
    }
    else if (m_EditView)
    {
        // The toolbar spans the whole keyboard width, while the field inside also leaves room for
        // the insets and the buttons. At a width of 400 without insets the field gets 400 - 174 =
        // 226.
        m_EditView->SetFrame({0.0, y - kToolbarHeight, keyboard.size.width, kToolbarHeight});
        const double fieldWidth = width - kToolbarButtonsWidth;
        ios::Rect field = m_TextField->Frame();
        field.size.width = fieldWidth;
        m_TextField->SetFrame(field);
        // The constraint is taken off, changed and put back, so the field has one width rule at a
        // time and the layout picks up the new value.
        m_TextField->RemoveConstraint(m_WidthConstraint.Get());
        m_WidthConstraint->SetConstant(fieldWidth);
        m_TextField->AddConstraint(m_WidthConstraint);
    }
    m_Area = {x, y, keyboard.size.width, keyboard.size.height};
    // Comes last, so that a visible input appears in its final place.
    UpdateInputHidden();
}

// Only an edit in progress becomes Done. After a cancel, hiding ends the editing and leads back
// here, and the Cancelled status must survive that.
void KeyboardDelegate::TextInputDone()
{
    if (m_Status == kKeyboardStatusEditing)
        m_Status = kKeyboardStatusDone;
    Hide();
}

// Overrides any earlier status. GetText then returns the text the input started with.
void KeyboardDelegate::TextInputCancel()
{
    m_Status = kKeyboardStatusCancelled;
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    if (m_Status == kKeyboardStatusEditing)
        m_Status = kKeyboardStatusLostFocus;
    Hide();
}

// Takes the focus back while the edit is still going on; a finished or cancelled input is left
// alone.
void KeyboardDelegate::BecomeFirstResponder()
{
    if (m_Status == kKeyboardStatusEditing && m_InputView)
        m_InputView->BecomeFirstResponder();
}

bool KeyboardDelegate::ShouldReturn(ios::TextField&)
{
    TextInputDone();
    return true;
}

bool KeyboardDelegate::ShouldBeginEditing(ios::TextView& view)
{
    // Attached before editing starts, so that the keyboard comes up with the Done and Cancel bar;
    // in a multiline view the return key is needed for new lines.
    view.SetInputAccessoryView(m_ViewToolbar);
    return true;
}

void KeyboardDelegate::KeyboardWillShow(const ios::Notification& notification)
{
    ios::Rect frame;
    if (!m_InputView || !ios::KeyboardEndFrame(notification, &frame))
        return;
    ios::View* main = KeyboardMainView();
    const ios::Rect keyboard = KeyboardFrameInView(frame, main);
    // Without a main view the lower edge of the keyboard serves as the height, so the position
    // works out as the keyboard's own top.
    const double mainHeight = main != nullptr ? main->Bounds().size.height : keyboard.MaxY();
    PositionInput(keyboard, keyboard.origin.x, mainHeight - keyboard.size.height);
}

void KeyboardDelegate::KeyboardDidShow(const ios::Notification&)
{
    m_Active = true;
}

void KeyboardDelegate::KeyboardWillHide(const ios::Notification&)
{
    SystemHideKeyboard();
}

void KeyboardDelegate::KeyboardDidChangeFrame(const ios::Notification& notification)
{
    // Set first and corrected afterwards: if the new frame proves to be off screen,
    // SystemHideKeyboard works the flag out again.
    m_Active = true;
    ios::Rect frame;
    if (!ios::KeyboardEndFrame(notification, &frame))
        return;
    ios::View* main = KeyboardMainView();
    const ios::Rect keyboard = KeyboardFrameInView(frame, main);
    const double mainHeight = main != nullptr ? main->Bounds().size.height : keyboard.MaxY();
    // A keyboard whose top is at or below the view's bottom edge covers nothing, so this is
    // handled as a hide.
    if (keyboard.origin.y >= mainHeight)
        SystemHideKeyboard();
    else if (m_InputView)
        PositionInput(keyboard, keyboard.origin.x, mainHeight - keyboard.size.height);
}

// After a cancel the input still holds the edited text, so the text from before the edit is
// returned instead.
std::string KeyboardDelegate::GetText() const
{
    if (m_Status == kKeyboardStatusCancelled)
        return m_InitialText;
    return ActiveInput()->Text();
}

void KeyboardDelegate::SetText(const std::string& text)
{
    ActiveInput()->SetText(text);
}

ios::TextRange KeyboardDelegate::QuerySelection() const
{
    const ios::TextInputView* input = ActiveInput();
    // The platform gives positions as opaque objects, so both values are measured as offsets: the
    // start from the beginning of the document, the length from one end of the selection to the
    // other.
    const long start = ios::TextInputView::OffsetFromPosition(input->BeginningOfDocument(), input->SelectionStart());
    const long length = ios::TextInputView::OffsetFromPosition(input->SelectionStart(), input->SelectionEnd());
    return {static_cast<size_t>(start), static_cast<size_t>(length)};
}

void KeyboardDelegate::AssignSelection(ios::TextRange range)
{
    ios::TextInputView* input = ActiveInput();
    const size_t size = input->Text16().size();
    // Compares with what is left after the start, since adding location and length could overflow.
    // For a size of 5, location 3 and length 3, 3 > 2 and the range is ignored.
    if (range.location > size || range.length > size - range.location)
        return;
    input->SetSelectedRange(range);
}

ios::Rect KeyboardDelegate::QueryArea() const
{
    // A visible input covers part of the view as well, so its frame is joined to the keyboard's. A
    // hidden one adds nothing.
    if (m_EditView && !m_EditView->IsHidden())
        return UnionOfRects(m_Area, m_EditView->Frame());
    return m_Area;
}

bool KeyboardDelegate::ShouldChangeCharacters(ios::TextField& field, ios::TextRange range, const std::u16string& replacement)
{
    return FilterChange(field, range, replacement);
}

bool KeyboardDelegate::ShouldChangeText(ios::TextView& view, ios::TextRange range, const std::u16string& replacement)
{
    return FilterChange(view, range, replacement);
}

// Returns whether the platform may make the edit itself. The range is checked first, because the
// length arithmetic in CurrentTextShouldChangeInRange would wrap below zero for one that reaches
// past the text.
bool KeyboardDelegate::FilterChange(ios::TextInputView& input, ios::TextRange range, const std::u16string& replacement)
{
    const size_t length = input.Text16().size();
    if (range.location > length || range.length > length - range.location)
        return false;
    if (!CurrentTextShouldChangeInRange(input, range, replacement))
        return false;
    return !ContainsKeyboardEmoji(replacement);
}

// Applies the character limit, counted in UTF-16 units. If the edit is too long, the part that
// fits is inserted here and false is returned, so that the platform does not add the full text on
// top. A limit of 0 or less means none.
bool KeyboardDelegate::CurrentTextShouldChangeInRange(ios::TextInputView& input, ios::TextRange range, const std::u16string& replacement)
{
    if (m_CharacterLimit <= 0)
        return true;
    const std::u16string current = input.Text16();
    const size_t limit = static_cast<size_t>(m_CharacterLimit);
    // With 8 units, 2 of them replaced by 5, and a limit of 10, the result would be 11. Then rest
    // is 6, room is 4, and the first 4 units go in if they end on a character boundary.
    const size_t newLength = current.size() + replacement.size() - range.length;
    // An edit that shortens the text passes even above the limit. A text of 12 units under a limit
    // of 10 can thus be deleted down one by one.
    if (newLength <= limit || newLength < current.size())
        return true;
    // Only what fits goes in, cut where a character ends: half a surrogate
    // pair or a base without its marks would corrupt the text, and a cut that
    // still holds an emoji is refused whole as the filter refuses emoji.
    const size_t rest = current.size() - range.length;
    // The test comes before the subtraction, as the values are unsigned: a rest of 12 with a limit
    // of 10 gives 0 and not a huge number.
    const size_t room = rest >= limit ? 0 : limit - rest;
    const std::u16string cut = ComposedPrefix(replacement, room);
    if (!cut.empty() && !ContainsKeyboardEmoji(cut))
    {
        std::u16string text = current;
        text.replace(range.location, range.length, cut);
        input.SetText16(text);
        // Replacing the whole text does not keep the caret where the user typed, so it is placed
        // right after the inserted part.
        input.SetSelectedRange({range.location + cut.size(), 0});
    }
    return false;
}

// Records the wish and applies it at once if a keyboard is active; otherwise it waits for the next
// UpdateInputHidden. Exists is asked first so that this call does not create a keyboard.
void KeyboardSetInputHidden(bool hidden)
{
    HideInputRequest& request = KeyboardHideInputRequest();
    request.hide = hidden;
    request.pending = true;
    if (KeyboardDelegate::Exists() && KeyboardDelegate::Instance()->Active())
        KeyboardDelegate::Instance()->UpdateInputHidden();
}

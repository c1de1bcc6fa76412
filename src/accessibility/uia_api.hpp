// UI Automation declarations that mingw-w64's headers lack or get wrong.
//
// <uiautomationcore.h> brings the fragment interfaces, NavigateDirection, ProviderOptions and
// UiaRect; <uiautomationclient.h> the property and pattern numbers. <uiautomationcoreapi.h>
// cannot be included from C++ (a parameter named `new`), and mingw-w64 has no import library
// for UIAutomationCore.dll anyway: the functions are looked up at run time, so only their
// types are declared here. Everything else below is what the provider uses and the headers
// do not have: control type and event numbers, the pattern provider interfaces and their
// enumerations.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> first: the OLE and UI Automation headers depend on it.
#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

namespace veltrin::ui::uia {

// ---- Errors and special values ------------------------------------------------------------

constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
// Returned by every TextRange method that goes through with_text, and by
// TextPattern::GetSelection, when the node no longer has text, so a client holding an old range
// gets an error rather than positions into another node's text.
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
// TextRange::Select returns this when the source refuses select_text. AddToSelection and
// RemoveFromSelection return it unconditionally, since a field has a single selection.
constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);
constexpr HRESULT kTimeout = static_cast<HRESULT>(0x80131505);

// Compared against the lParam of WM_GETOBJECT; as a LONG it keeps its sign when the message's
// lParam is narrowed to compare.
constexpr LONG kRootObjectId = -25;  // lParam of WM_GETOBJECT asking for the UIA root
constexpr int kAppendRuntimeId = 3;  // first runtime id part of a fragment inside a window

// ---- Numbers -------------------------------------------------------------------------------

enum ControlType : CONTROLTYPEID {
    // Typed as CONTROLTYPEID so an enumerator can go straight into a VARIANT or a comparison with
    // that type. The numbers skipped in the sequence are control types this enumeration does not
    // name.
    kButton = 50000,
    kCalendar = 50001,
    kCheckBox = 50002,
    kComboBox = 50003,
    kEdit = 50004,
    kHyperlink = 50005,
    kImage = 50006,
    kListItem = 50007,
    kList = 50008,
    kMenu = 50009,
    kMenuBar = 50010,
    kMenuItem = 50011,
    kProgressBar = 50012,
    kRadioButton = 50013,
    kScrollBar = 50014,
    kSlider = 50015,
    kSpinner = 50016,
    kStatusBar = 50017,
    kTab = 50018,
    kTabItem = 50019,
    kText = 50020,
    kToolBar = 50021,
    kToolTip = 50022,
    kTree = 50023,
    kTreeItem = 50024,
    kCustom = 50025,
    kGroup = 50026,
    kThumb = 50027,
    kDataItem = 50029,
    kWindow = 50032,
    kPane = 50033,
    kHeaderItem = 50035,
    kTable = 50036,
    kSeparator = 50038,
};

// Typed as EVENTID, the second parameter of RaiseAutomationEventFn, so an enumerator needs no cast
// there.
enum Event : EVENTID {
    kMenuOpened = 20003,
    kFocusChanged = 20005,
    kInvoked = 20009,
    kElementSelected = 20012,
    kSelectionInvalidated = 20013,
    kTextSelectionChanged = 20014,
    kTextChanged = 20015,
    kWindowOpened = 20016,
    kWindowClosed = 20017,
    kLiveRegionChanged = 20024,
};

// The only text attribute TextRange::GetAttributeValue answers itself, as VT_BOOL from the node's
// editable state. Any other attribute gets the reserved not-supported object from
// get_reserved_not_supported.
constexpr TEXTATTRIBUTEID kIsReadOnlyAttribute = 40015;

// Second parameter of RaiseStructureChangedFn, passed together with a runtime id array and its
// length.
enum StructureChangeType { ChildAdded = 0, ChildRemoved = 1 };
// The value get_ToggleState writes out; Indeterminate is the third state beside on and off.
enum ToggleState { ToggleState_Off = 0, ToggleState_On = 1, ToggleState_Indeterminate = 2 };
// Value 2 is not named here, so only collapsed, expanded or leaf can be reported.
enum ExpandCollapseState {
    ExpandCollapseState_Collapsed = 0,
    ExpandCollapseState_Expanded = 1,
    ExpandCollapseState_LeafNode = 3,
};
// Row major is the one value named, so it is the only answer get_RowOrColumnMajor can give.
enum RowOrColumnMajor { RowOrColumnMajor_RowMajor = 0 };
// TextPattern::get_SupportedTextSelection reports Single. This fits TextRange refusing
// AddToSelection and RemoveFromSelection.
enum SupportedTextSelection { SupportedTextSelection_Single = 1 };
// TextRange passes each unit through effective() first: Format becomes Word, Paragraph becomes
// Line, Page becomes Document. So boundary() only ever tests Character, Word and Line. Document
// falls to its default and returns false, which makes next_boundary run to the end of the text.
enum TextUnit {
    TextUnit_Character = 0,
    TextUnit_Format = 1,
    TextUnit_Word = 2,
    TextUnit_Line = 3,
    TextUnit_Paragraph = 4,
    TextUnit_Page = 5,
    TextUnit_Document = 6,
};
// TextRange::at and set test only for Start, so any other value acts as End.
enum TextPatternRangeEndpoint {
    TextPatternRangeEndpoint_Start = 0,
    TextPatternRangeEndpoint_End = 1
};
enum OrientationType {
    OrientationType_None = 0,
    OrientationType_Horizontal = 1,
    OrientationType_Vertical = 2
};
// Used as arguments of RaiseNotificationFn, each with the one value the provider sends.
enum NotificationKind { NotificationKind_Other = 4 };
enum NotificationProcessing { NotificationProcessing_All = 2 };

// Passed by value to ITextProvider::RangeFromPoint, so its layout must stay two doubles, x then y.
// TextPattern converts it with bridge.window_point before comparing it with the node's bounds.
struct UiaPoint {
    double x;
    double y;
};

// ---- Pattern provider interfaces ------------------------------------------------------------
// Method order is the vtable order of UIAutomationCore.idl.

struct IInvokeProvider : IUnknown {
    // Each pattern interface derives from IUnknown and declares only pure virtual methods, so its
    // vtable is the three IUnknown slots followed by these in order. Reordering, adding or
    // removing a method shifts every slot after it.
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

struct IToggleProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* out) = 0;
};

// SetValue takes a plain LPCWSTR while get_Value hands back a BSTR the caller frees.
struct IValueProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) = 0;
};

struct IRangeValueProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(double* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) = 0;
};

struct ISelectionProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* out) = 0;
};

struct ISelectionItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) = 0;
};

struct IExpandCollapseProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
    virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState* out) = 0;
};

struct IGridProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetItem(int row, int column,
                                              IRawElementProviderSimple** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RowCount(int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ColumnCount(int* out) = 0;
};

struct IGridItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Row(int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Column(int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RowSpan(int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ColumnSpan(int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainingGrid(IRawElementProviderSimple** out) = 0;
};

struct ITableProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRowHeaders(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColumnHeaders(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RowOrColumnMajor(RowOrColumnMajor* out) = 0;
};

struct ITableItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRowHeaderItems(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColumnHeaderItems(SAFEARRAY** out) = 0;
};

// Implemented by TextRange, whose positions are UTF-16 units into the node's text.
struct ITextRangeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** out) = 0;
    // TextRange writes FALSE when the other range belongs to another element, and E_INVALIDARG
    // when it is not one of its own ranges.
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* out) = 0;
    // TextRange writes the signed distance in UTF-16 units between the two endpoints. For example,
    // a start at 2 compared with a target end at 7 gives -5.
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint,
                                                       ITextRangeProvider* target,
                                                       TextPatternRangeEndpoint target_endpoint,
                                                       int* out) = 0;
    // TextRange picks the unit containing its start. At the very end of non-empty text it picks
    // the last unit, then ends the range at that unit's next boundary.
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
    // TextRange always writes null here: its text has no attribute runs to find.
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value,
                                                    BOOL backward, ITextRangeProvider** out) = 0;
    // An empty or null search string is rejected. With ignore_case, TextRange lowercases both
    // strings with CharLowerBuffW before searching only inside the range.
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case,
                                               ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                        VARIANT* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** out) = 0;
    // A max_length of -1 means no limit, and anything below -1 is rejected. For example, with
    // max_length 3 and a high surrogate at the third unit, TextRange returns 2 units so a pair is
    // never split.
    virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* out) = 0;
    // Writes the signed number of units actually moved, which can be fewer than count when the
    // range reaches either end of the text.
    virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* out) = 0;
    // TextRange lets the moved endpoint drag the other one along if it crosses it, so start never
    // exceeds end.
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint,
                                                         TextUnit unit, int count, int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                        TextPatternRangeEndpoint target_endpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    // TextRange only checks that the node still has text and returns S_OK; nothing scrolls.
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) = 0;
    // TextRange always answers an empty VT_UNKNOWN array.
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** out) = 0;
};

struct ITextProvider : IUnknown {
    // TextPattern returns the caret as an empty range when the selection is empty. Otherwise it
    // returns the selection with its ends ordered, converted from byte offsets to UTF-16 units.
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** out) = 0;
    // TextPattern always returns E_INVALIDARG, since its nodes hold no embedded children.
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child,
                                                     ITextRangeProvider** out) = 0;
    // TextPattern answers with an empty range at the start or the end of the text, decided by
    // which half of the node's bounds the point lies in.
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection* out) = 0;
};

// clang-format off
constexpr IID kIID_IInvokeProvider = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
constexpr IID kIID_IToggleProvider = {0x56d00bd0, 0xc4f4, 0x433c, {0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92}};
constexpr IID kIID_IValueProvider = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
constexpr IID kIID_IRangeValueProvider = {0x36dc7aef, 0x33e6, 0x4691, {0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b, 0x3d, 0x33}};
constexpr IID kIID_ISelectionProvider = {0xfb8b03af, 0x3bdf, 0x48d4, {0xbd, 0x36, 0x1a, 0x65, 0x79, 0x3b, 0xe1, 0x68}};
constexpr IID kIID_ISelectionItemProvider = {0x2acad808, 0xb2d4, 0x452d, {0xa4, 0x07, 0x91, 0xff, 0x1a, 0xd1, 0x67, 0xb2}};
constexpr IID kIID_IExpandCollapseProvider = {0xd847d3a5, 0xcab0, 0x4a98, {0x8c, 0x32, 0xec, 0xb4, 0x5c, 0x59, 0xad, 0x24}};
constexpr IID kIID_IGridProvider = {0xb17d6187, 0x0907, 0x464b, {0xa1, 0x68, 0x0e, 0xf1, 0x7a, 0x15, 0x72, 0xb1}};
constexpr IID kIID_IGridItemProvider = {0xd02541f1, 0xfb81, 0x4d64, {0xae, 0x32, 0xf5, 0x20, 0xf8, 0xa6, 0xdb, 0xd1}};
constexpr IID kIID_ITableProvider = {0x9c860395, 0x97b3, 0x490a, {0xb5, 0x2a, 0x85, 0x8c, 0xc2, 0x2a, 0xf1, 0x66}};
constexpr IID kIID_ITableItemProvider = {0xb9734fa6, 0x771f, 0x4d78, {0x9c, 0x90, 0x25, 0x17, 0x99, 0x93, 0x49, 0xcd}};
// Together with the next IID, these identify the Text pattern interfaces. TextRange answers its
// own private IID in addition, to recognise its own ranges when a client passes one back.
constexpr IID kIID_ITextProvider = {0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};
constexpr IID kIID_ITextRangeProvider = {0x5347ad7b, 0xc355, 0x46f8, {0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63}};
// clang-format on

// ---- Functions of UIAutomationCore.dll (looked up at run time) ----------------------------

using ReturnRawElementProviderFn = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM,
                                                    IRawElementProviderSimple*);
using HostProviderFromHwndFn = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using ClientsAreListeningFn = BOOL(WINAPI*)();
using RaiseAutomationEventFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID);
using RaisePropertyChangedFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT,
                                                VARIANT);
using RaiseStructureChangedFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, StructureChangeType,
                                                 int*, int);
using DisconnectProviderFn = HRESULT(WINAPI*)(IRawElementProviderSimple*);
using GetReservedNotSupportedValueFn = HRESULT(WINAPI*)(IUnknown**);
using RaiseNotificationFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, NotificationKind,
                                             NotificationProcessing, BSTR, BSTR);

}  // namespace veltrin::ui::uia

// The client side of UI Automation as Wine 8 serves it (UiaNodeFromHandle,
// UiaGetPropertyValue, UiaNavigate), for the Wine tests: a screen reader's view of a window's
// tree, names and control types. UIAutomationCore.dll has no import library in mingw-w64, so
// the functions are looked up at run time; the structures they take are declared here.
#pragma once

#include "uia_api.hpp"
// uia_api.hpp first: it brings <windows.h> and the UI Automation headers in the order needed.

#include <string>
#include <type_traits>

namespace veltrin::test {

DECLARE_HANDLE(HUIANODE);
enum ConditionType { ConditionType_True = 0 };
struct UiaCondition {
    ConditionType type;
};
enum TreeScope { TreeScope_Element = 1 };
enum AutomationElementMode { AutomationElementMode_Full = 1 };
struct UiaCacheRequest {
    UiaCondition* view_condition;
    TreeScope scope;
    PROPERTYID* properties;
    int property_count;
    PATTERNID* patterns;
    int pattern_count;
    AutomationElementMode mode;
};

struct Client {
    HRESULT(WINAPI* node_from_handle)(HWND, HUIANODE*) = nullptr;
    HRESULT(WINAPI* get_property)(HUIANODE, PROPERTYID, VARIANT*) = nullptr;
    HRESULT(WINAPI* navigate)
    (HUIANODE, NavigateDirection, UiaCondition*, UiaCacheRequest*, SAFEARRAY**, BSTR*) = nullptr;
    BOOL(WINAPI* release)(HUIANODE) = nullptr;
    HRESULT(WINAPI* node_from_variant)(VARIANT*, HUIANODE*) = nullptr;

    bool load() {
        HMODULE lib = LoadLibraryW(L"uiautomationcore.dll");
        if (!lib) return false;
        const auto get = [&](auto& fn, const char* symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                reinterpret_cast<void*>(GetProcAddress(lib, symbol)));
            return fn != nullptr;
        };
        return get(node_from_handle, "UiaNodeFromHandle") &&
               get(get_property, "UiaGetPropertyValue") && get(navigate, "UiaNavigate") &&
               get(release, "UiaNodeRelease") && get(node_from_variant, "UiaHUiaNodeFromVariant");
    }

    std::wstring name(HUIANODE node) const {
        VARIANT v;
        VariantInit(&v);
        std::wstring out = L"<failed>";
        if (SUCCEEDED(get_property(node, UIA_NamePropertyId, &v)))
            out = v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<empty>";
        VariantClear(&v);
        return out;
    }
    int control_type(HUIANODE node) const {
        VARIANT v;
        VariantInit(&v);
        int out = -1;
        if (SUCCEEDED(get_property(node, UIA_ControlTypePropertyId, &v)) && v.vt == VT_I4)
            out = v.lVal;
        VariantClear(&v);
        return out;
    }
    // The node in `direction` from `node`, or null.
    HUIANODE step(HUIANODE node, NavigateDirection direction) const {
        UiaCondition all{ConditionType_True};
        UiaCacheRequest request{&all, TreeScope_Element,         nullptr, 0, nullptr,
                                0,    AutomationElementMode_Full};
        SAFEARRAY* data = nullptr;
        BSTR structure = nullptr;
        HUIANODE out = nullptr;
        if (SUCCEEDED(navigate(node, direction, &all, &request, &data, &structure)) && data) {
            LONG index[2] = {0, 0};
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(SafeArrayGetElement(data, index, &v))) node_from_variant(&v, &out);
            // The node now owns the reference the array held.
            if (!out) VariantClear(&v);
        }
        if (data) SafeArrayDestroy(data);
        SysFreeString(structure);
        return out;
    }
};

}  // namespace veltrin::test

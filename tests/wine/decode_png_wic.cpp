// decode_png for the Windows build of the GPU tests: the golden images are read through the
// Windows Imaging Component's own PNG decoder, converted to straight (not premultiplied) RGBA.
// The encoder under test is the toolkit's; the decoder is the system's, so a fault in one
// cannot cancel a fault in the other.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> first: the COM headers need it.
#include <wincodec.h>

#include <optional>
#include <string>

#include "gpu_test_data.hpp"

namespace veltrin::test {

namespace {

template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

}  // namespace

std::optional<ui::Pixels> decode_png(const std::string& path, std::string* error) {
    const auto fail = [&](const char* step, HRESULT result) -> std::optional<ui::Pixels> {
        if (error) *error = std::string(step) + " failed (HRESULT " + std::to_string(result) + ")";
        return std::nullopt;
    };
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) return fail("CoInitializeEx", init);
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(factory.out()));
    if (FAILED(result)) return fail("CoCreateInstance", result);
    result = factory->CreateDecoderFromFilename(wide(path).c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.out());
    if (FAILED(result)) return fail("CreateDecoderFromFilename", result);
    if (FAILED(result = decoder->GetFrame(0, frame.out()))) return fail("GetFrame", result);
    if (FAILED(result = factory->CreateFormatConverter(converter.out())))
        return fail("CreateFormatConverter", result);
    result = converter->Initialize(frame.p, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone,
                                   nullptr, 0, WICBitmapPaletteTypeCustom);
    if (FAILED(result)) return fail("Initialize", result);
    UINT width = 0, height = 0;
    if (FAILED(result = converter->GetSize(&width, &height))) return fail("GetSize", result);
    ui::Pixels p;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.rgba.resize(std::size_t{width} * height * 4);
    result =
        converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(p.rgba.size()), p.rgba.data());
    if (FAILED(result)) return fail("CopyPixels", result);
    return p;
}

}  // namespace veltrin::test

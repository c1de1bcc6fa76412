// PNG encoding with the Windows Imaging Component.
//
// Implemented: 8-bit straight-alpha RGBA rows, top row first, handed to WIC's PNG encoder as
// 32-bit BGRA (colours not premultiplied), into a file the call creates exclusively (an
// existing file is never opened). COM is initialised for the calling thread as a
// single-threaded apartment when needed and undone afterwards; a thread already in another
// apartment mode is used as it is. Every failing step throws with its name and the HRESULT:
//
//   "COM initialization", "WIC factory", "WIC stream", "PNG output", "PNG encoder",
//   "PNG initialize", "PNG frame", "PNG frame initialize", "PNG size", "PNG pixel format",
//   "PNG pixels", "PNG frame commit", "PNG commit"; "PNG encoder rejected BGRA" when the
//   encoder answers with another pixel format.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "png.hpp"

namespace veltrin::ui::detail {

namespace {

void hr(HRESULT result, const char* what) {
    if (SUCCEEDED(result)) return;
    throw std::runtime_error(std::string(what) + " (HRESULT=" +
                             std::to_string(static_cast<std::uint32_t>(result)) + ")");
}

// Releases a COM interface when the step it belongs to is left, on success or error.
template <typename T>
struct Com {
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// COM for this thread for the length of one call: initialised when the thread had none (or the
// same mode already, which also has to be balanced), untouched when it uses another mode.
class ComScope {
  public:
    ComScope() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (result == RPC_E_CHANGED_MODE) return;
        hr(result, "COM initialization");
        initialised_ = true;
    }
    ~ComScope() {
        if (initialised_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool initialised_ = false;
};

// The caller has checked that the path is valid UTF-8.
std::wstring wide_path(const std::string& path) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                      static_cast<int>(path.size()), nullptr, 0);
    if (n <= 0) throw std::invalid_argument("Invalid UTF-8");
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                        out.data(), n);
    return out;
}

}  // namespace

void encode_png_file(const std::string& path, const Pixels& pixels, bool& created) {
    const std::wstring file_name = wide_path(path);
    const auto width = static_cast<UINT>(pixels.width);
    const auto height = static_cast<UINT>(pixels.height);

    // Objects are declared before COM's scope ends them in reverse order: the interfaces are
    // released (bag, frame, encoder, stream, factory) before COM is undone.
    const ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IStream> file;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> bag;

    hr(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                        IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out())),
       "WIC factory");
    hr(factory->CreateStream(stream.out()), "WIC stream");
    // STGM_FAILIFTHERE with creation on: a new file or nothing.
    hr(SHCreateStreamOnFileEx(file_name.c_str(),
                              STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_FAILIFTHERE,
                              FILE_ATTRIBUTE_NORMAL, TRUE, nullptr, file.out()),
       "PNG output");
    created = true;
    hr(stream->InitializeFromIStream(file.p), "PNG output");
    hr(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), "PNG encoder");
    hr(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), "PNG initialize");
    hr(encoder->CreateNewFrame(frame.out(), bag.out()), "PNG frame");
    hr(frame->Initialize(bag.p), "PNG frame initialize");
    hr(frame->SetSize(width, height), "PNG size");
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    hr(frame->SetPixelFormat(&format), "PNG pixel format");
    if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
        throw std::runtime_error("PNG encoder rejected BGRA");

    std::vector<BYTE> bgra(pixels.rgba.begin(), pixels.rgba.end());
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    const UINT stride = width * 4;
    hr(frame->WritePixels(height, stride, static_cast<UINT>(bgra.size()), bgra.data()),
       "PNG pixels");
    hr(frame->Commit(), "PNG frame commit");
    hr(encoder->Commit(), "PNG commit");
}

}  // namespace veltrin::ui::detail

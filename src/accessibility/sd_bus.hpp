// The few sd-bus calls the AT-SPI bridge uses, declared here and looked up at run time in
// libsystemd.so.0, so that the toolkit neither needs libsystemd's headers to build nor the
// library to start: without it, accessibility stays off.
#pragma once

#include <cstdint>

namespace veltrin::ui::sd {

struct Bus;
struct Message;
struct Slot;
struct Error {
    const char* name = nullptr;
    const char* message = nullptr;
    int need_free = 0;
};
using Handler = int (*)(Message* m, void* userdata, Error* error);

struct Api {
    int (*bus_open_user)(Bus** bus);
    int (*bus_new)(Bus** bus);
    int (*bus_set_address)(Bus* bus, const char* address);
    int (*bus_set_bus_client)(Bus* bus, int b);
    int (*bus_start)(Bus* bus);
    Bus* (*bus_flush_close_unref)(Bus* bus);
    int (*bus_get_fd)(Bus* bus);
    int (*bus_process)(Bus* bus, Message** r);
    int (*bus_flush)(Bus* bus);
    int (*bus_get_unique_name)(Bus* bus, const char** unique);
    int (*bus_add_fallback)(Bus* bus, Slot** slot, const char* prefix, Handler callback,
                            void* userdata);
    int (*bus_add_match)(Bus* bus, Slot** slot, const char* match, Handler callback,
                         void* userdata);
    int (*bus_call_method)(Bus* bus, const char* destination, const char* path,
                           const char* interface, const char* member, Error* ret_error,
                           Message** reply, const char* types, ...);
    int (*bus_send)(Bus* bus, Message* m, std::uint64_t* cookie);
    Slot* (*bus_slot_unref)(Slot* slot);
    int (*message_new_signal)(Bus* bus, Message** m, const char* path, const char* interface,
                              const char* member);
    int (*message_new_method_return)(Message* call, Message** m);
    int (*message_new_method_errorf)(Message* call, Message** m, const char* name,
                                     const char* format, ...);
    Message* (*message_unref)(Message* m);
    int (*message_append)(Message* m, const char* types, ...);
    int (*message_open_container)(Message* m, char type, const char* contents);
    int (*message_close_container)(Message* m);
    int (*message_read)(Message* m, const char* types, ...);
    int (*message_enter_container)(Message* m, char type, const char* contents);
    int (*message_exit_container)(Message* m);
    int (*message_skip)(Message* m, const char* types);
    int (*message_peek_type)(Message* m, char* type, const char** contents);
    const char* (*message_get_path)(Message* m);
    const char* (*message_get_interface)(Message* m);
    const char* (*message_get_member)(Message* m);
    int (*message_get_type)(Message* m, std::uint8_t* type);
    void (*error_free)(Error* e);
};

// The loaded library's entry points, or null when libsystemd.so.0 or one of them is missing.
const Api* api();

inline constexpr std::uint8_t kMethodCall = 1;

}  // namespace veltrin::ui::sd

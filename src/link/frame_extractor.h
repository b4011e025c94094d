// Cuts whole control frames and extender answer lines out of the byte stream a transport
// delivers; answer lines leave as the pseudo-frames of the answer transcoder.
#pragma once

#include <array>
#include <type_traits>
#include <utility>

// A non-owning reference to a callable taking (const char *bytes, int length). The bytes are
// only valid during the call.
class MessageSink
{
public:
    template <typename Callable,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, MessageSink>>>
    MessageSink(Callable &&callable) // implicit, so that a lambda passes straight in
        : m_object(const_cast<void *>(static_cast<const void *>(&callable))),
          m_call([](void *object, const char *bytes, int length) {
              (*static_cast<std::remove_reference_t<Callable> *>(object))(bytes, length);
          })
    {
    }

    void operator()(const char *bytes, int length) const { m_call(m_object, bytes, length); }

private:
    void *m_object;
    void (*m_call)(void *, const char *, int);
};

class FrameExtractor
{
public:
    static constexpr int BufferSize = 20480;

    // Appends the bytes to the receive buffer and hands every whole frame and every converted
    // answer line to sink, in stream order. Returns the number of messages handed out. When the
    // bytes held plus count reach the buffer size, the buffer and the new bytes are discarded.
    int extract(const char *data, int count, MessageSink sink);

    int bufferedCount() const { return m_count; }
    void clear() { m_count = 0; }

private:
    std::array<char, BufferSize> m_buffer{};
    int m_count = 0;
};

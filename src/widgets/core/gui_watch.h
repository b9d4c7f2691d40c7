// gui_watch: the toolkit's one weak handle. Widgets, controllers, gesture
// recognisers and value bindings each carry a lifetime that ends the moment
// their destruction begins (for a widget, where the death listener is told;
// for a controller, as its destructor starts), before any of their members
// go. Toolkit code that calls out (a command, a provider, a listener, a
// binding, a gesture target, a subclass's hook) and then touches the caller,
// the callee, a sibling or a controller again holds a gui_watched across the
// call and reads it afterwards. Main thread only.
#pragma once

#include <memory>

class gui_lifetime {
public:
    // Expires when the object's destruction begins; empty once it has.
    std::weak_ptr<const void> lifetime()
    {
        if (m_ended) return {};
        if (!m_token) m_token = std::make_shared<const char>(0);
        return m_token;
    }
    bool lifetime_ended() const { return m_ended; }

protected:
    gui_lifetime() = default;
    gui_lifetime(const gui_lifetime&) {}   // a copy lives a life of its own
    gui_lifetime& operator=(const gui_lifetime&) { return *this; }
    ~gui_lifetime() { end_lifetime(); }
    // The first step of a destructor: every watch reads null from here on.
    void end_lifetime()
    {
        m_ended = true;
        m_token.reset();
    }

private:
    std::shared_ptr<const char> m_token;
    bool m_ended = false;
};

// A pointer that reads null once its object began to go.
template <class T>
class gui_watched {
public:
    gui_watched() = default;
    gui_watched(T* p) : m_p(p), m_alive(p ? p->lifetime() : std::weak_ptr<const void>()) {}
    T* get() const { return m_alive.expired() ? nullptr : m_p; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* m_p = nullptr;
    std::weak_ptr<const void> m_alive;
};

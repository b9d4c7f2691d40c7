// UTL_broadcaster: observer messaging between objects of the main thread.
// A broadcaster sends (message, parameter) to every listener registered with
// it; a postcard is a prepared message for one listener, sent any number of
// times. Both sides know each other, so destroying either breaks the link.
// UTL_notifiable is separate: a notification to every live object of its kind.
// Main thread only; nothing here locks.
// [SECTION] listener and broadcaster
// [SECTION] postcard
// [SECTION] notifiable
#pragma once
#include <set>

class UTL_broadcaster;

// ---------------------------------------------------------------------------
// [SECTION] listener and broadcaster
// ---------------------------------------------------------------------------

class UTL_listener {
public:
    UTL_listener() = default;
    // A copy starts unregistered: registrations belong to one object.
    UTL_listener(const UTL_listener&) {}
    UTL_listener& operator=(const UTL_listener&) { return *this; }
    virtual ~UTL_listener();

    virtual void ReceiveMessage(long message, long parameter) = 0;

    // True while some live broadcaster has this listener registered.
    bool is_listening() const { return !broadcasters.empty(); }

private:
    friend class UTL_broadcaster;
    std::set<UTL_broadcaster*> broadcasters; // each at most once, by address
};

class UTL_broadcaster {
public:
    UTL_broadcaster() = default;
    UTL_broadcaster(const UTL_broadcaster&) = delete;
    UTL_broadcaster& operator=(const UTL_broadcaster&) = delete;
    virtual ~UTL_broadcaster();

    void AddListener(UTL_listener* l);    // adding twice is adding once
    void RemoveListener(UTL_listener* l); // not registered: nothing happens
    // Delivers in ascending order of the listeners' addresses. The listener
    // being called may remove or destroy itself or any other listener; a
    // removed listener that was not called yet is not called.
    void BroadcastMessage(long message, long parameter);

    bool has_listeners() const { return !listeners.empty(); }

protected:
    std::set<UTL_listener*> listeners; // each at most once, by address

private:
    friend class UTL_listener;
    // One per broadcast in progress; the destructor marks them so a running
    // broadcast stops instead of walking freed memory.
    struct broadcast_frame {
        bool alive;
        broadcast_frame* outer;
    };
    broadcast_frame* running = nullptr;
};

// ---------------------------------------------------------------------------
// [SECTION] postcard
// ---------------------------------------------------------------------------

class UTL_postcard : public UTL_broadcaster {
public:
    UTL_postcard(UTL_listener* l, long message, long parameter);
    // The copy reaches the same listeners as the original.
    UTL_postcard(const UTL_postcard& other);
    UTL_postcard& operator=(const UTL_postcard& other);

    void send() { BroadcastMessage(message, parameter); }
    // No listener left: made with null, or the listener was removed or died.
    bool dead() const { return !has_listeners(); }

    long message;
    long parameter;

private:
    void copy_listeners_of(const UTL_postcard& other);
};

// ---------------------------------------------------------------------------
// [SECTION] notifiable
// ---------------------------------------------------------------------------

class UTL_notifiable {
public:
    UTL_notifiable();                          // joins at the head of the list
    UTL_notifiable(const UTL_notifiable&);     // a copy is a new live object
    UTL_notifiable& operator=(const UTL_notifiable&) { return *this; }
    virtual ~UTL_notifiable();                 // leaves the list

    virtual void ReceiveNotification(long a, long b, void* p) = 0;

    // Every live object, newest first. The object being notified must not be
    // destroyed during its own call.
    static void SendNotification(long a, long b, void* p);

private:
    void link();
    UTL_notifiable* prev = nullptr;
    UTL_notifiable* next = nullptr;
    static UTL_notifiable* head;
};

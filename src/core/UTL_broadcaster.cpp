// UTL_broadcaster: see the header. Both sides keep a set of the other, and
// every operation changes the two sets together.
#include "UTL_broadcaster.h"

UTL_listener::~UTL_listener()
{
    for (UTL_broadcaster* b : broadcasters)
        b->listeners.erase(this);
    broadcasters.clear();
}

UTL_broadcaster::~UTL_broadcaster()
{
    for (broadcast_frame* f = running; f; f = f->outer)
        f->alive = false;
    for (UTL_listener* l : listeners)
        l->broadcasters.erase(this);
    listeners.clear();
}

void UTL_broadcaster::AddListener(UTL_listener* l)
{
    if (!l) return;
    l->broadcasters.insert(this);
    listeners.insert(l);
}

void UTL_broadcaster::RemoveListener(UTL_listener* l)
{
    if (!l) return;
    l->broadcasters.erase(this);
    listeners.erase(l);
}

void UTL_broadcaster::BroadcastMessage(long message, long parameter)
{
    broadcast_frame frame{true, running};
    running = &frame;
    auto it = listeners.begin();
    while (it != listeners.end()) {
        UTL_listener* l = *it;
        l->ReceiveMessage(message, parameter);
        if (!frame.alive) return; // we were destroyed by the call
        // Look the next one up again by address: the call may have removed
        // any listener, so no iterator kept across it is trustworthy. l itself
        // is only compared, never touched.
        it = listeners.upper_bound(l);
    }
    running = frame.outer;
}

UTL_postcard::UTL_postcard(UTL_listener* l, long message_, long parameter_)
    : message(message_), parameter(parameter_)
{
    AddListener(l);
}

UTL_postcard::UTL_postcard(const UTL_postcard& other)
    : UTL_broadcaster(), message(other.message), parameter(other.parameter)
{
    copy_listeners_of(other);
}

UTL_postcard& UTL_postcard::operator=(const UTL_postcard& other)
{
    if (this == &other) return *this;
    while (has_listeners())
        RemoveListener(*listeners.begin());
    message = other.message;
    parameter = other.parameter;
    copy_listeners_of(other);
    return *this;
}

void UTL_postcard::copy_listeners_of(const UTL_postcard& other)
{
    for (UTL_listener* l : other.listeners)
        AddListener(l);
}

UTL_notifiable* UTL_notifiable::head = nullptr;

UTL_notifiable::UTL_notifiable() { link(); }

UTL_notifiable::UTL_notifiable(const UTL_notifiable&) { link(); }

void UTL_notifiable::link()
{
    prev = nullptr;
    next = head;
    if (head) head->prev = this;
    head = this;
}

UTL_notifiable::~UTL_notifiable()
{
    if (prev) prev->next = next;
    else head = next;
    if (next) next->prev = prev;
}

void UTL_notifiable::SendNotification(long a, long b, void* p)
{
    for (UTL_notifiable* n = head; n; n = n->next)
        n->ReceiveNotification(a, b, p);
}

// ins_release: a file's older versions share one heap block behind the newest.
#include "ins_release.h"

#include <memory>
#include <new>

ins_version_list::older_block* ins_version_list::older_block::make(uint32_t capacity)
{
    void* raw = ::operator new(sizeof(older_block) + capacity * sizeof(file_version_struct));
    // The block starts with count 0 and raw slots; callers construct the elements and then raise
    // count themselves.
    return new (raw) older_block{0, capacity};
}

void ins_version_list::older_block::destroy(older_block* block)
{
    // Only the first count slots hold objects; the rest of the capacity is raw memory.
    std::destroy_n(block->items(), block->count);
    ::operator delete(block);
}

ins_version_list::ins_version_list(const ins_version_list& other)
    : m_newest(other.m_newest), m_older(other.m_older)
{
    // Null and the shared marker own no heap memory, so the pointer already copied is right as it
    // stands.
    if (!other.m_older || other.m_older == empty_marker()) return;
    m_older = older_block::make(other.m_older->count);
    std::uninitialized_copy_n(other.m_older->items(), other.m_older->count, m_older->items());
    m_older->count = other.m_older->count;
}

ins_version_list::ins_version_list(ins_version_list&& other) noexcept
    : m_newest(std::move(other.m_newest)), m_older(other.m_older)
{
    // The block has one owner: without this both destructors would free it. The source then reads
    // as empty.
    other.m_older = empty_marker();
}

ins_version_list& ins_version_list::operator=(const ins_version_list& other)
{
    // The copy is finished before this list gives up anything, so a failed allocation leaves it
    // unchanged.
    if (this != &other) *this = ins_version_list(other);
    return *this;
}

ins_version_list& ins_version_list::operator=(ins_version_list&& other) noexcept
{
    if (this != &other) {
        drop_older();
        m_newest = std::move(other.m_newest);
        m_older = other.m_older;
        other.m_older = empty_marker();
    }
    return *this;
}

ins_version_list& ins_version_list::operator=(std::initializer_list<file_version_struct> versions)
{
    clear();
    for (const file_version_struct& v : versions) push_back(v);
    return *this;
}

void ins_version_list::push_back(file_version_struct v)
{
    // The first version goes into m_newest alone; null then means size 1.
    if (m_older == empty_marker()) {
        m_older = nullptr;
    } else {
        if (!m_older || m_older->count == m_older->capacity) {
            const uint32_t count = m_older ? m_older->count : 0;
            // Capacity runs 1, 2, 4: the fourth version finds two older ones in a full block of 2
            // and gets one of 4.
            older_block* grown = older_block::make(count ? 2 * count : 1);
            if (m_older) {
                std::uninitialized_move_n(m_older->items(), count, grown->items());
                grown->count = count;
                older_block::destroy(m_older);
            }
            m_older = grown;
        }
        // The previous newest must move out before v overwrites it below.
        new (m_older->items() + m_older->count) file_version_struct(std::move(m_newest));
        ++m_older->count;
    }
    m_newest = std::move(v);
}

void ins_version_list::clear()
{
    drop_older();
    m_newest = file_version_struct();
}

void ins_version_list::drop_older()
{
    if (m_older && m_older != empty_marker()) older_block::destroy(m_older);
    // The marker makes a repeated call harmless, but m_newest keeps its old value until the caller
    // replaces it.
    m_older = empty_marker();
}

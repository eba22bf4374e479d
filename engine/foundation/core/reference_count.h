#pragma once
// XK::ReferenceCount: the intrusive count of the engine's shared objects (lump payloads,
// materials, colours, images, sounds, decisions), and XK::Ref, the handle that holds one.
//
// The count holds the references beyond the first: a new object has count 0 and exactly one owner.
// AddRef takes another reference; Release gives one up, and the release of the last one deletes the
// object through its virtual destructor. Objects are created with new.
// Not atomic: an object's references are taken and dropped by one thread at a time.

#include <cstdint>
#include <utility>

namespace XK {

class ReferenceCount {
public:
    ReferenceCount() = default;
    ReferenceCount(const ReferenceCount&) = delete;
    ReferenceCount& operator=(const ReferenceCount&) = delete;
    virtual ~ReferenceCount() = default;

    void AddRef() { ++count_; }
    // Gives up one reference; deletes the object when it held the last one.
    void Release()
    {
        if (count_ > 0)
            --count_;
        else
            delete this;
    }
    // Release that accepts null (does nothing).
    static void Release(ReferenceCount* object)
    {
        if (object)
            object->Release();
    }
    // References held beyond the first.
    int32_t Count() const { return count_; }

private:
    int32_t count_ = 0;
};

// Holds one reference to a T derived from ReferenceCount and gives it up in its destructor.
// Copying takes another reference; moving hands the reference over.
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already holds (such as the creator's first one).
    static Ref Adopt(T* object) { return Ref(object); }
    // Takes a new reference to an object someone else holds.
    static Ref Share(T* object)
    {
        if (object)
            object->AddRef();
        return Ref(object);
    }

    Ref(const Ref& other) : object_(other.object_)
    {
        if (object_)
            object_->AddRef();
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() { ReferenceCount::Release(object_); }

    // Gives the reference up and holds nothing.
    void Reset() { Ref().swap(*this); }
    // Hands the reference to the caller, who releases it, and holds nothing.
    T* Detach() { return std::exchange(object_, nullptr); }
    void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit Ref(T* object) : object_(object) {}
    T* object_ = nullptr;
};

} // namespace XK

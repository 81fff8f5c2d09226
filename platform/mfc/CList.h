// The class library's doubly linked list, walked with POSITION values (a position is the element's node; null is
// past either end). Removing from an empty list raises CInvalidArgException.
#pragma once

#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Position.h"
#include <utility>

#include "platform/types/BaseTypes.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
 public:
  explicit CList(INT_PTR /*blockSize*/ = 10) {}
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }

  TYPE& GetHead() { return NonEmpty(m_head)->value; }
  const TYPE& GetHead() const { return NonEmpty(m_head)->value; }
  TYPE& GetTail() { return NonEmpty(m_tail)->value; }
  const TYPE& GetTail() const { return NonEmpty(m_tail)->value; }

  POSITION AddHead(ARG_TYPE element) { return InsertBefore(nullptr, element); }
  POSITION AddTail(ARG_TYPE element) { return InsertAfter(nullptr, element); }
  void AddHead(const CList* other) {
    for (POSITION pos = other->GetTailPosition(); pos;) AddHead(other->GetPrev(pos));
  }
  void AddTail(const CList* other) {
    for (POSITION pos = other->GetHeadPosition(); pos;) AddTail(other->GetNext(pos));
  }
  TYPE RemoveHead() {
    Node* node = NonEmpty(m_head);
    TYPE value = std::move(node->value);
    Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    Node* node = NonEmpty(m_tail);
    TYPE value = std::move(node->value);
    Unlink(node);
    return value;
  }

  POSITION GetHeadPosition() const { return m_head; }
  POSITION GetTailPosition() const { return m_tail; }
  // The element at pos; pos moves to the next (or previous) element, null past the end.
  TYPE& GetNext(POSITION& pos) { return Step(pos, true)->value; }
  const TYPE& GetNext(POSITION& pos) const { return Step(pos, true)->value; }
  TYPE& GetPrev(POSITION& pos) { return Step(pos, false)->value; }
  const TYPE& GetPrev(POSITION& pos) const { return Step(pos, false)->value; }
  TYPE& GetAt(POSITION pos) { return At(pos)->value; }
  const TYPE& GetAt(POSITION pos) const { return At(pos)->value; }
  void SetAt(POSITION pos, ARG_TYPE element) { At(pos)->value = element; }

  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
    Node* next = pos ? At(pos) : m_head;
    Node* node = new Node(element);
    node->next = next;
    node->prev = next ? next->prev : nullptr;
    Link(node);
    return node;
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
    Node* prev = pos ? At(pos) : m_tail;
    Node* node = new Node(element);
    node->prev = prev;
    node->next = prev ? prev->next : nullptr;
    Link(node);
    return node;
  }
  void RemoveAt(POSITION pos) { Unlink(At(pos)); }
  void RemoveAll() {
    while (m_head) Unlink(m_head);
  }

  // The first element equal to value after startAfter (from the head when null); null when none.
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    for (Node* node = startAfter ? At(startAfter)->next : m_head; node; node = node->next) {
      if (node->value == value) return node;
    }
    return nullptr;
  }
  // The position of the element with this zero-based index; null when out of range.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_count) return nullptr;
    Node* node = m_head;
    while (index-- > 0) node = node->next;
    return node;
  }

 private:
  struct Node : __POSITION {
    explicit Node(ARG_TYPE element) : value(element) {}
    TYPE value;
    Node* prev = nullptr;
    Node* next = nullptr;
  };

  static Node* At(POSITION pos) {
    if (pos == nullptr) AfxThrowInvalidArgException();
    return static_cast<Node*>(pos);
  }
  static Node* NonEmpty(Node* end) {
    if (end == nullptr) AfxThrowInvalidArgException();
    return end;
  }
  static Node* Step(POSITION& pos, bool forward) {
    Node* node = At(pos);
    pos = forward ? node->next : node->prev;
    return node;
  }
  // Joins a node whose prev and next are already set into the chain.
  void Link(Node* node) {
    (node->prev ? node->prev->next : m_head) = node;
    (node->next ? node->next->prev : m_tail) = node;
    ++m_count;
  }
  void Unlink(Node* node) {
    (node->prev ? node->prev->next : m_head) = node->next;
    (node->next ? node->next->prev : m_tail) = node->prev;
    --m_count;
    delete node;
  }

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  INT_PTR m_count = 0;
};

// The class library's list of wide strings, with the members of CList.
class CStringList : public CList<CString> {
 public:
  using CList::CList;
};

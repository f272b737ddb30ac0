#pragma once
// LruCache: a map that forgets its least recently used entries past a count or a total cost (bytes of
// texture memory, say). Values are owned; evicting one destroys it.
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <utility>

namespace Engine {

// `Less` must be transparent to look up by anything that compares with keys.
template <class Key, class Value, class Less = std::less<>>
class LruCache {
  public:
    LruCache(std::size_t maxEntries, std::size_t maxCost) : maxEntries_(maxEntries), maxCost_(maxCost) {}

    // The value for `key` (or anything that compares with keys), now the most recently used; null when
    // absent.
    template <class K>
    Value* Find(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->value;
    }

    // Stores a value (replacing one under the same key) and evicts old entries past the limits; the new
    // entry itself always stays.
    Value& Insert(const Key& key, Value value, std::size_t cost) {
        if (auto it = index_.find(key); it != index_.end()) Erase(it);
        order_.push_front(Node{key, std::move(value), cost});
        index_.emplace(key, order_.begin());
        cost_ += cost;
        Trim();
        return order_.front().value;
    }

    // Sets the cost of the most recently used entry (one grows as copies are made of it) and evicts old
    // entries past the limits; that entry itself stays.
    void SetFrontCost(std::size_t cost) {
        if (order_.empty()) return;
        cost_ = cost_ - order_.front().cost + cost;
        order_.front().cost = cost;
        Trim();
    }

    // Calls f(value) for each entry, most recently used first; the order stays as it is.
    template <class F>
    void ForEach(F&& f) {
        for (Node& n : order_)
            f(n.value);
    }

    std::size_t size() const { return order_.size(); }
    std::size_t cost() const { return cost_; }
    void Clear() {
        index_.clear();
        order_.clear();
        cost_ = 0;
    }

  private:
    struct Node {
        Key key;
        Value value;
        std::size_t cost;
    };
    using Iter = typename std::list<Node>::iterator;

    void Trim() {
        while (order_.size() > 1 && (order_.size() > maxEntries_ || cost_ > maxCost_))
            Erase(index_.find(order_.back().key));
    }

    void Erase(typename std::map<Key, Iter, std::less<>>::iterator it) {
        cost_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
    }

    std::size_t maxEntries_, maxCost_;
    std::size_t cost_ = 0;
    std::list<Node> order_;
    std::map<Key, Iter, Less> index_;
};

}  // namespace Engine

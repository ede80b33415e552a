#pragma once
// An edge list whose every batch that would be walked in goes through its tree instead, so that
// the tree meets batches of every size.
#include "graphics/EdgeList.h"

class TreeEdgeList : public EdgeList {
public:
    explicit TreeEdgeList(int32_t capacity) : EdgeList(capacity) { alwaysTree_ = true; }
};

#pragma once
// ReturnFreedMemory: hands the heap's free pages back to the system. Between plays a whole stage has
// just been released; on glibc its pages stay resident otherwise, scattered between live blocks, and a
// long run of play after play keeps them all.
namespace Engine {

void ReturnFreedMemory();

}  // namespace Engine

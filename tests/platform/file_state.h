// (tests/platform/file_state.h)
// What the platform tests make and look at: the special files each test
// makes for itself in its scratch directory, and the state of a name (or of
// a whole directory) on disk, so that "left as it was" is one comparison.
#ifndef PIXVET_TESTS_PLATFORM_FILE_STATE_H_
#define PIXVET_TESTS_PLATFORM_FILE_STATE_H_

#include <string>

enum class NodeKind { Device, Fifo, Socket, Directory };

const NodeKind SpecialKinds[] = {NodeKind::Device, NodeKind::Fifo, NodeKind::Socket,
                                 NodeKind::Directory};

const char* node_kind_name(NodeKind kind);

// Makes a node of kind at path (the device is a null device of our own);
// true when it could.
bool make_node(NodeKind kind, const std::string& path);

// The kind, rights, owner and identity of what path names (not following
// a link), with a file's bytes or a link's target; "missing" when none.
std::string state_of(const std::string& path);

// state_of every entry of the directory, by name.
std::string directory_state(const std::string& directory);

// Gives path to the owner and group given; false when it cannot (not root).
bool give_away(const std::string& path, int uid, int gid);

#endif  // PIXVET_TESTS_PLATFORM_FILE_STATE_H_

// The kinds of bus message a test composes and the roles the tester plays in one: the loader
// writes them from a test description's message-type and role keywords, the engine composes,
// classifies and resolves messages by them.
#pragma once

namespace kshared::message_kind {

// The command-word format of a message.
enum : int {
  BCtoRT = 0,
  RTtoBC = 1,
  RTtoRT = 2,
  BCtoRT_BROAD = 3,
  RTtoRT_BROAD = 4,
  MODECODE = 5,
  MODECODE_DATA_TX = 6,
  MODECODE_DATA_RX = 7,
  MODECODE_BROAD = 8,
  MODECODE_DATA_BROAD = 9,
  EXTENDED = 10,  // a message whose words the test writes itself
};

}  // namespace kshared::message_kind

namespace kshared::message_role {

// Role flags of a composed message: the tester as bus controller, as the (first) terminal, as
// the second terminal of an RT-RT message.
enum : int { RT2 = 16, RT = 32, BC = 64 };

}  // namespace kshared::message_role

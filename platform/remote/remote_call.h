// What a remote method's handler sees of one call: its decoded inputs, its outputs
// and the client's session. One instance per call, used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/remote/method_table.h"
#include "platform/remote/param_decoder.h"
#include "platform/remote/session_store.h"
#include "platform/rtl/datetime.h"

// Parameters are addressed by their position in the method's declaration, outputs
// included. Reading a parameter as another kind than declared raises
// std::logic_error (a fault of the method's code, not of the client).
class RemoteCall {
 public:
  // `values` holds one slot per declared parameter (DecodeInputs).
  RemoteCall(const RemoteMethod& method, std::vector<RemoteValue> values, std::shared_ptr<RemoteSession> session);

  const RemoteMethod& Method() const { return method_; }

  const std::string& Text(std::size_t index) const;
  std::int32_t Integer(std::size_t index) const;
  std::int64_t Int64(std::size_t index) const;
  bool Boolean(std::size_t index) const;
  double Float(std::size_t index) const;
  // DateTime, Date and Time parameters.
  TDateTime DateTime(std::size_t index) const;
  // JSON parameters; a JSON null (or a missing input) reads as null.
  const nlohmann::ordered_json& Json(std::size_t index) const;
  // The same value for a method that frees parts of it once read (a save of
  // thousands of lines frees each line's object as it maps it, so that the
  // parsed body and the objects made from it are not held side by side); null
  // when the client sent none. What was freed then reads as JSON null.
  nlohmann::ordered_json* ConsumableJson(std::size_t index) const;

  // Output text parameters; they start empty.
  void SetOutput(std::size_t index, std::string text);
  const std::string& Output(std::size_t index) const;

  // The bytes of a method with a stream result; a call that sets none answers
  // no stream (an empty body).
  void SetStream(std::string bytes) { stream_ = std::move(bytes); }
  std::optional<std::string>& Stream() { return stream_; }

  // The text of a list result written where the answer goes out
  // (TListaJSON::EscribirObjeto): ListRoom() bytes free before its '['. The
  // dispatcher makes it the answer's body when the result is its marker
  // (IsListText); the room is 0 where no answer is made of it.
  std::string& ListText() { return list_text_; }
  std::size_t ListRoom() const { return list_room_; }
  void SetListRoom(std::size_t room) { list_room_ = room; }

  // The client's session. Raises std::logic_error for a method declared without
  // needing one.
  RemoteSession& Session() const;

  // The client's address as its connection sees it; empty when not known.
  const std::string& Peer() const { return peer_; }
  void SetPeer(std::string peer) { peer_ = std::move(peer); }

 private:
  const RemoteValue& Slot(std::size_t index, bool (*accepts)(ParamKind)) const;

  const RemoteMethod& method_;
  std::vector<RemoteValue> values_;
  std::shared_ptr<RemoteSession> session_;
  std::string peer_;
  std::optional<std::string> stream_;
  std::string list_text_;
  std::size_t list_room_ = 0;
};

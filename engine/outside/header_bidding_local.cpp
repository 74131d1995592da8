/*
 * Simulates the header-bidding exchange in memory. The service turns each create call into a
 * journal record plus a request object that refers to the record by index. Starting a request
 * posts a closure to OutsideServices, and that closure later picks a bid or an error from the
 * shared State. Initialize has to have run with a non-empty app id by the time the answer arrives,
 * not by the time of Start.
 */
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/outside/header_bidding.h"
#include "engine/outside/outside_services.h"

namespace engine {

// nlohmann::json keeps object keys sorted, so the text lists bid_id, price, slot_id whatever the
// order here. dump() throws if an id is not valid UTF-8.
std::string BidResponse::ToParameter() const {
  return nlohmann::json{{"bid_id", bidId}, {"slot_id", slotId}, {"price", price}}.dump();
}

std::string BidError::ToParameter() const { return nlohmann::json{{"code", code}, {"message", message}}.dump(); }

class LocalHeaderBidding::Request final : public BidRequest {
 public:
  Request(OutsideServices& outside, std::shared_ptr<State> state, size_t record, BidAdType type, int width,
          int height, std::string slotId)
      : _outside(&outside),
        _state(std::move(state)),
        _record(record),
        _type(type),
        _width(width),
        _height(height),
        _slotId(std::move(slotId)) {}

  BidAdType Type() const override { return _type; }
  int Width() const override { return _width; }
  int Height() const override { return _height; }
  const std::string& SlotId() const override { return _slotId; }

  void Start(std::function<void(const BidResponse&)> onSuccess,
             std::function<void(const BidError&)> onFailure) override {
    if (_started) {
      log::Warning("Header bidding: request for slot '" + _slotId + "' already started; ignored");
      return;
    }
    // Set before posting and never cleared, so one request yields at most one answer. Another try
    // needs a new request object.
    _started = true;
    _state->journal.requests[_record].started = true;
    // The answer is decided when it arrives, so a test may change the service meanwhile.
    _outside->Post(_state->latency, [state = _state, released = _released, record = _record, slot = _slotId,
                                     onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
      // A released request calls neither callback, and its journal record stays unanswered.
      if (*released) return;
      state->journal.requests[record].answered = true;
      BidError error;
      // The first matching test wins: an uninitialized service with an empty slot reports
      // NotInitialized, not InvalidSlot.
      if (!state->initialized) {
        error = {BidError::NotInitialized, "the header-bidding service has not started"};
      } else if (slot.empty()) {
        error = {BidError::InvalidSlot, "no slot id"};
      } else if (state->failing) {
        error = {BidError::NetworkError, "the bidding exchange could not be reached"};
      } else if (state->noBid) {
        error = {BidError::NoBid, "no bid"};
      } else {
        BidResponse r;
        // The counter goes up before use, so a count of 4 gives "local-bid-5". Failed requests use
        // up no number.
        r.bidId = "local-bid-" + std::to_string(++state->nextBid);
        r.slotId = slot;
        r.price = state->price;
        if (onSuccess) onSuccess(r);
        return;
      }
      if (onFailure) onFailure(error);
    });
  }

  // Works before Start, while an answer is pending, or after it. A late call no longer stops
  // anything but still marks the journal.
  void Release() override {
    *_released = true;
    _state->journal.requests[_record].released = true;
  }

 private:
  OutsideServices* _outside;
  std::shared_ptr<State> _state;
  size_t _record;
  BidAdType _type;
  int _width, _height;
  std::string _slotId;
  bool _started = false;
  // Shared with the posted closure, which holds no pointer to the request. The request may
  // therefore be destroyed first, and destroying it without Release does not cancel the answer.
  std::shared_ptr<bool> _released = std::make_shared<bool>(false);
};

void LocalHeaderBidding::Initialize(const std::string& appId) {
  _state->journal.initRequests.push_back(appId);
  // An empty id is journaled but leaves an earlier successful start in force.
  if (appId.empty()) {
    log::Error("Header bidding: no app id; the service does not start");
    return;
  }
  _state->initialized = true;
}

std::shared_ptr<BidRequest> LocalHeaderBidding::Create(BidAdType type, int width, int height,
                                                       const std::string& slotId) {
  _state->journal.requests.push_back({type, width, height, slotId});
  // The record just appended is the last one, so its index is size() - 1. Requests write through
  // that index later, so journal entries must not be removed or reordered while requests are
  // alive.
  return std::make_shared<Request>(*_outside, _state, _state->journal.requests.size() - 1, type, width, height,
                                   slotId);
}

std::shared_ptr<BidRequest> LocalHeaderBidding::CreateVideoRequest(int width, int height, const std::string& slotId) {
  return Create(BidAdType::Video, width, height, slotId);
}

std::shared_ptr<BidRequest> LocalHeaderBidding::CreateBannerRequest(int width, int height, const std::string& slotId) {
  return Create(BidAdType::Banner, width, height, slotId);
}

}  // namespace engine

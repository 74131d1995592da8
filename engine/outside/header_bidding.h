#pragma once
// Header bidding: asks a bidding exchange for a price before the mediation
// service loads an ad, and hands the answer (a bid, or why there is none) to
// the mediation service as a local extra parameter of the ad unit.
//
//   auto request = bidding.CreateVideoRequest(320, 480, slotId);
//   request->Start([](const BidResponse& r) { ... }, [](const BidError& e) { ... });
//
// A request answers once, on a later frame after the service's latency: with a
// response, or with an error (service not started, no slot id, no bid).
// Release() drops an answer still on its way. Ads run in real time: a time
// scale of 0 does not delay an answer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class OutsideServices;

enum class BidAdType { Video, Banner };

struct BidResponse {
  std::string bidId;
  std::string slotId;
  double price = 0.0;  // US dollars per impression (CPM / 1000)
  // The response as the mediation service takes it (AdMediationSdk::EXTRA_BID_RESPONSE).
  std::string ToParameter() const;
};

struct BidError {
  enum Code { NotInitialized = 1, InvalidSlot = 2, NoBid = 3, NetworkError = 4 };
  int code = 0;
  std::string message;
  // The error as the mediation service takes it (AdMediationSdk::EXTRA_BID_ERROR).
  std::string ToParameter() const;
};

class BidRequest {
 public:
  virtual ~BidRequest() = default;
  virtual BidAdType Type() const = 0;
  virtual int Width() const = 0;   // pixels
  virtual int Height() const = 0;  // pixels
  virtual const std::string& SlotId() const = 0;
  // Starts the request; exactly one of the handlers runs, on a later frame. A
  // second Start is ignored with a log line.
  virtual void Start(std::function<void(const BidResponse&)> onSuccess,
                     std::function<void(const BidError&)> onFailure) = 0;
  // No answer is delivered after this.
  virtual void Release() = 0;
};

class HeaderBiddingSdk {
 public:
  virtual ~HeaderBiddingSdk() = default;
  // Starts the service with the game's bidding app id (empty: refused).
  virtual void Initialize(const std::string& appId) = 0;
  virtual bool IsInitialized() const = 0;
  // The mediation platform that receives the bids.
  virtual void SetAdNetwork(const std::string& mediationPlatform) = 0;
  // Whether bids may use the device's location.
  virtual void SetLocationEnabled(bool enabled) = 0;
  virtual std::shared_ptr<BidRequest> CreateVideoRequest(int width, int height, const std::string& slotId) = 0;
  virtual std::shared_ptr<BidRequest> CreateBannerRequest(int width, int height, const std::string& slotId) = 0;
};

// Local stand-in: answers each started request after a set latency, with a bid
// at a set price unless told to fail or to bid nothing. Records what it receives.
class LocalHeaderBidding final : public HeaderBiddingSdk {
 public:
  explicit LocalHeaderBidding(OutsideServices& outside) : _outside(&outside) {}

  void Initialize(const std::string& appId) override;
  bool IsInitialized() const override { return _state->initialized; }
  void SetAdNetwork(const std::string& mediationPlatform) override { _state->journal.adNetwork = mediationPlatform; }
  void SetLocationEnabled(bool enabled) override { _state->journal.locationEnabled = enabled; }
  std::shared_ptr<BidRequest> CreateVideoRequest(int width, int height, const std::string& slotId) override;
  std::shared_ptr<BidRequest> CreateBannerRequest(int width, int height, const std::string& slotId) override;

  // ---- for tests ----
  struct RequestRecord {
    BidAdType type;
    int width, height;
    std::string slotId;
    bool started = false, released = false, answered = false;
  };
  struct Journal {
    std::vector<std::string> initRequests;  // app ids
    std::string adNetwork;
    bool locationEnabled = false;
    std::vector<RequestRecord> requests;  // in creation order
  };
  const Journal& Received() const { return _state->journal; }
  // Real seconds from Start to the answer [>= 0].
  void SetLatency(float seconds) { _state->latency = seconds; }
  // Requests answer a network error.
  void SetFailing(bool failing) { _state->failing = failing; }
  // Requests answer "no bid".
  void SetNoBid(bool noBid) { _state->noBid = noBid; }
  void SetPrice(double usd) { _state->price = usd; }

 private:
  class Request;
  // Shared with the requests, which may outlive the service.
  struct State {
    Journal journal;
    bool initialized = false;
    bool failing = false;
    bool noBid = false;
    float latency = 0.3f;
    double price = 0.004;
    int nextBid = 0;
  };
  std::shared_ptr<BidRequest> Create(BidAdType type, int width, int height, const std::string& slotId);

  OutsideServices* _outside;
  std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace engine

// The one owner of scanning. Two parties want the radio to scan: the rider (or the plan of
// saved devices), whose scan is reported with ScanStarted / ScanStopped, and the manager's
// own search for a dropped device the adapter forgot, which is not the rider's to see or
// stop. The radio scans while either wants it. Device thread only.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"

namespace pelmora::devices {

class ScanOwner {
  public:
    ScanOwner(central::AdapterPtr adapter, EventSender events)
        : adapter_(std::move(adapter)), events_(std::move(events)) {}

    // The rider's or the plan's scan: started (again, even while one runs) and reported, or
    // its failure reported as an Error.
    Task<void> start_visible_scan();
    // Ends the rider's or the plan's scan and reports ScanStopped. The radio goes on when a
    // dropped device is still sought (`seeking`). With `must_succeed`, a failed stop reports
    // nothing and the scan counts as running; otherwise its outcome is ignored. False when
    // no visible scan ran or it could not be stopped.
    Task<bool> stop_visible_scan(bool seeking, bool must_succeed = false);

    // The search for a dropped device: the radio scans unless it does already.
    Task<void> start_seek_scan();
    // Ends the search's scan when nobody seeks any more (`seeking` false), unless the
    // rider's scan runs.
    Task<void> end_seek_scan_if_idle(bool seeking);

    bool visible() const { return visible_; }
    bool seeking() const { return seek_; }

  private:
    central::AdapterPtr adapter_;
    EventSender events_;
    bool visible_ = false;
    bool seek_ = false;
};

}  // namespace pelmora::devices

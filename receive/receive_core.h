#pragma once

// The thread-free part of the receive path: splitting the stream, checking NMEA sentences and
// reading receiver frames.
#include "nmea_sentence.h"
#include "receiver_frame.h"
#include "stream_splitter.h"
#include "unit_batch.h"

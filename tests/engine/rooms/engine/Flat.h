#pragma once
// A header outside every room: the room check refuses it.

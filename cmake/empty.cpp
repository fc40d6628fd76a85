// Keeps each layer library non-empty while its folder grows.

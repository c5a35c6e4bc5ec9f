"""What the tools share: a package, so that no other folder named lib on the path stands in for it."""
